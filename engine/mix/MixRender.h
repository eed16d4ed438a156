#pragma once
#include <atomic>
#include "engine/SampleFifo.h"

class SoundEngine;

// One group's (bus 0 to 3) or send's (4 to 7) chain over its two channels, with the
// sidechain its settings name, then its four plugins, then its meter (the chunk's peak
// times the level). audio thread (or a worker)
void renderBusChain (SoundEngine& engine, int bus, float* left, float* right, int chunk, float level) noexcept;

// Whether group g (0 to 3) may skip its chain, its plugins and its meter for a chunk:
// its input (left and right) is silent, its meter has fallen below 1e-5 (so its chain's
// tail has died away), and none of its plugin slots plays an instance. audio thread (or
// a worker)
bool groupCanRest (const SoundEngine& engine, int group, const float* left, const float* right, int chunk) noexcept;

// audio thread: the peak and RMS of a stereo run (the same pointer twice for a mono
// one) into the two meters, and its mono mix into the scope feed. A run of no samples
// stores 0 in both.
void measureBlockLevels (const float* left, const float* right, int numSamples, SampleFifo& feed,
                         std::atomic<float>& peakOut, std::atomic<float>& rmsOut) noexcept;

// audio thread: bends the peaks of a finished block: up to 0.8 in magnitude a sample
// is left alone; above, it approaches 1.0 along a tanh curve that meets the straight
// line at 0.8 with slope 1. No result exceeds 1.0 in magnitude, and a NaN becomes 0.
void softClip (float* samples, int numSamples) noexcept;

// The soft clip of one sample. audio thread
float softClipSample (float x) noexcept;

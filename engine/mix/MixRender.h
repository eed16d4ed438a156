#pragma once
#include <atomic>
#include "engine/SampleFifo.h"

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

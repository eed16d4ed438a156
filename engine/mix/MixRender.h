#pragma once
#include <atomic>
#include "engine/SampleFifo.h"
#include "engine/mix/RenderWorkers.h"

class SoundEngine;

// One group's (bus 0 to 3) or send's (4 to 7) chain over its two channels, with the
// sidechain its settings name, then its four plugins, then its meter (the chunk's peak
// times the level). audio thread (or a worker)
void renderBusChain (SoundEngine& engine, int bus, float* left, float* right, int chunk, float level) noexcept;

// The sends' part of one chunk, handed to the render workers (the groups run with the
// layers): each task runs renderBusChain for one bus listed, in the order of taskOrder.
struct BusStage final : RenderWorkers::Job
{
    void runTask (int task) noexcept override;

    // Lists a bus with its level and its two channels, taken here on the rendering
    // thread (taking a buffer's write pointer marks the whole buffer, which the tasks
    // share). audio thread
    void add (int bus, float level, float* left, float* right) noexcept
    {
        buses[count] = bus;
        levels[count] = level;
        channels[count][0] = left;
        channels[count][1] = right;
        ++count;
    }

    // Hands out the buses whose Spool is on (by far the dearest effect) first, so that
    // the longest task starts at once; the sums keep the listed order. audio thread
    void orderTasks (const bool* spoolOn) noexcept
    {
        int next = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < count; ++i)
                if (spoolOn[i] == (pass == 0))
                    taskOrder[next++] = i;
    }

    SoundEngine* engine = nullptr;
    int chunk = 0;
    int count = 0;
    int taskOrder[8] {};
    int buses[8] {};
    float levels[8] {}; // each bus's level, read once for its meter and its sum
    float* channels[8][2] {};
};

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

#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <cstdint>
#include <vector>

// The sample a layer plays when its source is the sampler, with its root frequency,
// loop and slices. Filled on the message thread, then published read-only through the
// layer's sample holder.
struct SampleData
{
    // One channel.
    juce::AudioBuffer<float> buffer { 1, 0 };
    double sampleRate = 48000.0;
    // The note frequency at which the sample plays at its own speed.
    double rootHz = 261.63;
    // First and last sample of the loop.
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    // From a file: its name without extension.
    juce::String name;
    // Slice start positions in samples; empty when the sample is not sliced.
    std::vector<int32_t> slices;

    // True when the sample loops: not sliced, a loop of at least 64 samples that starts
    // at 0 or later and ends before the last sample. Audio thread safe.
    bool hasLoop() const noexcept
    {
        return slices.empty()
            && (int64_t) loopEnd - (int64_t) loopStart >= 64
            && loopStart >= 0
            && (int64_t) loopEnd < (int64_t) buffer.getNumSamples() - 1;
    }
};

#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <vector>

// An oscilloscope of a stream of samples: the newest 4096 are kept in a ring, and the
// trace shows 1024 of them from the latest rising zero crossing that still has 1024
// samples after it, so a steady tone stands still. Samples are doubled before they are
// clipped to the height.
class Scope : public juce::Component
{
public:
    static constexpr int ringSize = 4096;
    static constexpr int traceLength = 1024;

    Scope();

    // Appends the samples to the ring and repaints, unless the scope already showed
    // silence and the samples are silent too (the picture could not visibly change).
    void pushSamples (const float* values, int count);

    // Forgets every sample (the ring becomes silence) and repaints.
    void clear();

    // The index into the unrolled ring (oldest first) where the trace starts.
    int triggerIndex() const noexcept;

    void paint (juce::Graphics&) override;

    juce::String label { "Output" };

private:
    std::array<float, (size_t) ringSize> samples {};
    int writeIndex = 0;
    int silentRun = ringSize;   // how many of the newest samples lie on the centre line
    mutable std::array<float, (size_t) ringSize> unrolled {};
    std::vector<float> spanTop, spanBottom;   // the trace's extent in each column of pixels

    void unroll() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Scope)
};

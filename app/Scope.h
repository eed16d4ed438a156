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
    // Shown, it repaints only the rows its last painted trace and the new one cross.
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

    // The trace of the ring as it is, for a size: its extent in each column of pixels, and
    // the rows it and its smoothed edges cover.
    struct Trace
    {
        std::vector<float> top, bottom;
        int width = -1, height = -1;
        juce::Range<int> rows;
        bool current = false;   // drawn from the ring's present samples
    };
    Trace trace;
    juce::Range<int> paintedRows;   // the rows of the trace last painted

    void unroll() const noexcept;
    void traceSamples();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Scope)
};

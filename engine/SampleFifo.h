#pragma once
#include <juce_core/juce_core.h>
#include <array>

// A single-producer, single-consumer queue of floats that feeds the scopes: the audio
// thread writes and drops what does not fit, the message thread's timer reads.
class SampleFifo
{
public:
    static constexpr int capacity = 16384;

    SampleFifo() noexcept;

    // Copies as many of the n values as there is room for and drops the rest; never
    // blocks. Audio thread.
    void write (const float* values, int n) noexcept;

    // Copies min (n, values waiting) values into out and returns that count. Message thread.
    int read (float* out, int n) noexcept;

    // Hands up to `most` of the values waiting to take (const float* values, int n) where
    // they lie, in order and in at most two runs, then counts them read; returns how many.
    // Message thread.
    template <typename Take>
    int readInPlace (Take&& take, int most = capacity)
    {
        if (most <= 0)
            return 0;
        int start1, size1, start2, size2;
        fifo.prepareToRead (most, start1, size1, start2, size2);
        if (size1 > 0)
            take (buffer.data() + start1, size1);
        if (size2 > 0)
            take (buffer.data() + start2, size2);
        fifo.finishedRead (size1 + size2);
        return size1 + size2;
    }

    // Drops every value waiting, as a read that is thrown away would. Message thread.
    void discardAll() noexcept { fifo.finishedRead (fifo.getNumReady()); }

    // Values waiting to be read.
    int getNumReady() const noexcept { return fifo.getNumReady(); }

private:
    juce::AbstractFifo fifo { capacity };
    std::array<float, (size_t) capacity> buffer {};
};

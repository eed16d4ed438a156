/*
 * Copies floats into and out of a ring buffer in at most two runs, cutting a write to the free
 * space so that the audio thread never waits.
 */
#include "engine/SampleFifo.h"
#include <algorithm>

SampleFifo::SampleFifo() noexcept = default;

void SampleFifo::write (const float* values, int n) noexcept
{
    // audio thread
    if (n <= 0)
        return;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (std::min (n, fifo.getFreeSpace()), start1, size1, start2, size2);
    if (size1 > 0)
        std::copy (values, values + size1, buffer.begin() + start1);
    // A run that passes the end continues at the front: 100 values from 16350 split into 34 and
    // 66.
    if (size2 > 0)
        std::copy (values + size1, values + size1 + size2, buffer.begin() + start2);
    fifo.finishedWrite (size1 + size2);
}

int SampleFifo::read (float* out, int n) noexcept
{
    int copied = 0;
    return readInPlace ([out, &copied] (const float* values, int count)
    {
        std::copy (values, values + count, out + copied);
        copied += count;
    }, n);
}

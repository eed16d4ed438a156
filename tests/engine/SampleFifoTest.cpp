#include <gtest/gtest.h>
#include <numeric>
#include "engine/SampleFifo.h"

TEST (SampleFifo, DropsWhatDoesNotFitAndReadsInOrderAroundTheEnd)
{
    SampleFifo fifo;
    std::vector<float> values (20000);
    std::iota (values.begin(), values.end(), 0.0f);
    fifo.write (values.data(), 20000);
    EXPECT_EQ (fifo.getNumReady(), SampleFifo::capacity - 1);

    std::vector<float> out (20000);
    EXPECT_EQ (fifo.read (out.data(), 10000), 10000);
    EXPECT_EQ (out[9999], 9999.0f);

    // The next values wrap around the end of the buffer and come out in order.
    fifo.write (values.data() + 16383, 3000);
    EXPECT_EQ (fifo.read (out.data(), 20000), 6383 + 3000);
    EXPECT_EQ (out[6382], 16382.0f);
    EXPECT_EQ (out[6383], 16383.0f);
    EXPECT_EQ (out[9382], 19382.0f);
    EXPECT_EQ (fifo.read (out.data(), 5), 0);

    // Dropping what waits leaves room for as much as before, and the next values read on.
    fifo.write (values.data(), 100);
    fifo.discardAll();
    EXPECT_EQ (fifo.getNumReady(), 0);
    fifo.write (values.data() + 500, 20000 - 500);
    EXPECT_EQ (fifo.getNumReady(), SampleFifo::capacity - 1);
    EXPECT_EQ (fifo.read (out.data(), 1), 1);
    EXPECT_EQ (out[0], 500.0f);
}

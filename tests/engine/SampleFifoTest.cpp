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

TEST (SampleFifo, ReadInPlaceHandsOutEveryValueInOrderInAtMostTwoRuns)
{
    SampleFifo fifo;
    std::vector<float> values (20000);
    std::iota (values.begin(), values.end(), 0.0f);
    const auto takeAll = [&fifo] (std::vector<float>& into, int& runs)
    {
        runs = 0;
        return fifo.readInPlace ([&] (const float* samples, int n)
        {
            ++runs;
            into.insert (into.end(), samples, samples + n);
        });
    };

    std::vector<float> out;
    int runs = 0;
    EXPECT_EQ (takeAll (out, runs), 0);
    EXPECT_EQ (runs, 0);

    fifo.write (values.data(), 10000);
    EXPECT_EQ (takeAll (out, runs), 10000);
    EXPECT_EQ (runs, 1);

    // Across the end of the buffer: two runs, in order, and nothing left waiting.
    fifo.write (values.data() + 10000, 9000);
    out.clear();
    EXPECT_EQ (takeAll (out, runs), 9000);
    EXPECT_EQ (runs, 2);
    EXPECT_TRUE (std::equal (out.begin(), out.end(), values.begin() + 10000));
    EXPECT_EQ (fifo.getNumReady(), 0);
}

/*
 * Checks a table of one frequency per key: stored values are held between 0.01 and 40000, keys
 * beyond its ends can still be read, and reading allocates nothing.
 */
#include <gtest/gtest.h>
#include "model/KeyFrequencyTable.h"
#include "tests/support/AllocationCounter.h"
#include <cmath>
#include <limits>

TEST (KeyFrequencyTable, StoresOnlyPlayableFrequencies)
{
    KeyFrequencyTable table;
    const double inf = std::numeric_limits<double>::infinity();

    // NaN compares false with both limits, so a plain clamp could let it through; it must read as
    // the lowest frequency.
    const struct { double stored, read; } cases[] = {
        { 523.25, 523.25 }, { 0.01, 0.01 }, { 40000.0, 40000.0 }, { 0.001, 0.01 }, { 0.0, 0.01 },
        { -440.0, 0.01 }, { 1.0e12, 40000.0 }, { inf, 40000.0 }, { -inf, 0.01 },
        { std::numeric_limits<double>::quiet_NaN(), 0.01 },
    };

    for (const auto& c : cases)
    {
        table.setFrequency (64, c.stored);
        EXPECT_EQ (table.getFrequency (64), c.read) << c.stored;
    }

    // Neither write may land on an end key: -20 still reads key 0, 440 * 2^(-69/12) = 8.1758, and
    // 500 reads key 127, 12543.85.
    table.setFrequency (128, 1000.0);
    table.setFrequency (-1, 1000.0);
    EXPECT_NEAR (table.getFrequency (-20), 8.1758, 1e-4);
    EXPECT_NEAR (table.getFrequency (500), 12543.85, 1e-2);
}

TEST (KeyFrequencyTable, ReadingAllocatesNothing)
{
    KeyFrequencyTable table;
    double sum = 0.0;

    {
        AllocationCounter counter;
        for (int key = -5; key < 140; ++key)
            sum += table.getFrequency (key);
        EXPECT_EQ (counter.count(), 0u);
    }

    EXPECT_GT (sum, 0.0);
}

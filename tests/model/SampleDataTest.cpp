/*
 * Checks the default values of a sample and the limits within which hasLoop accepts its loop
 * points.
 */
#include "model/SampleData.h"
#include <gtest/gtest.h>

TEST (SampleData, LoopsOnlyWhenUnslicedWithALoopOfAtLeast64InsideTheSound)
{
    SampleData fresh;
    EXPECT_EQ (fresh.buffer.getNumChannels(), 1);
    EXPECT_EQ (fresh.sampleRate, 48000.0);
    EXPECT_EQ (fresh.rootHz, 261.63);
    EXPECT_FALSE (fresh.hasLoop());

    struct Case { int length, start, end; bool sliced, loops; };
    // The pairs sit on either side of each limit: 64 long passes and 63 fails, and in 1000 samples
    // an end of 998 passes and 999 fails.
    for (const auto& c : { Case { 1000, 0, 64, false, true },
                           Case { 1000, 0, 63, false, false },     // too short a loop
                           Case { 1000, 100, 998, false, true },
                           Case { 1000, 100, 999, false, false },  // ends on the last sample
                           Case { 1000, -1, 500, false, false },
                           Case { 1000, 0, 500, true, false } })   // a sliced sample never loops
    {
        // A new sample for each case keeps the slices of one from reaching the next.
        SampleData sample;
        sample.buffer.setSize (1, c.length);
        sample.loopStart = c.start;
        sample.loopEnd = c.end;
        if (c.sliced)
            sample.slices = { 0, 250 };
        EXPECT_EQ (sample.hasLoop(), c.loops) << c.start << " to " << c.end;
    }
}

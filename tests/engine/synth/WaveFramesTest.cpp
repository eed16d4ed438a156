/*
 * Edits to a table of wave frames are made through its holder and checked by reading the holder
 * back. Most tables here hold constant frames, so one sample identifies a frame and a list of
 * numbers shows the order after inserts, removals and replacements. Tables loaded before an edit
 * are kept and compared by pointer, which shows whether an edit published a new table and which
 * wave sets it shares.
 */
#include "engine/synth/WaveFrames.h"
#include "model/WaveShapes.h"
#include <gtest/gtest.h>

namespace
{
WaveFrame constantFrame (float value)
{
    WaveFrame frame;
    frame.fill (value);
    return frame;
}

// A holder with frames whose samples are all 1, 2, 3 ... in order.
void fillNumbered (WaveFrameHolder& holder, int count)
{
    std::vector<float> samples;
    for (int f = 1; f <= count; ++f)
        samples.insert (samples.end(), (size_t) waveFrameSize, (float) f);
    makeWaveFrames (holder, samples);
}

std::vector<float> frameNumbers (const WaveFrameHolder& holder)
{
    // The first sample is enough to name a frame, since the frames compared this way are constant.
    std::vector<float> numbers;
    for (const auto& frame : copyWaveFrames (holder))
        numbers.push_back (frame[0]);
    return numbers;
}
} // namespace

TEST (WaveFrames, ALayerStartsWithOneSineFrame)
{
    WaveFrameHolder holder;
    makeDefaultWaveFrames (holder);
    ASSERT_EQ (waveFrameCount (holder), 1);
    EXPECT_EQ (copyWaveFrame (holder, 0), makeSineFrame());
    EXPECT_EQ (holder.load()->sets.size(), 1u);
}

TEST (WaveFrames, EditsClampTheirIndexAndKeepBetweenOneAnd32Frames)
{
    WaveFrameHolder holder;
    fillNumbered (holder, 3);

    EXPECT_EQ (copyWaveFrame (holder, -5)[0], 1.0f);
    EXPECT_EQ (copyWaveFrame (holder, 99)[0], 3.0f);

    // Inserting clamps to the count, one further than reading does: 99 on three frames appends at
    // index 3. Clamped to the last index, the 4 would land before the 3.
    insertWaveFrame (holder, 99, constantFrame (4.0f));
    insertWaveFrame (holder, -3, constantFrame (0.0f));
    EXPECT_EQ (frameNumbers (holder), (std::vector<float> { 0, 1, 2, 3, 4 }));

    // From 0 1 2 3 4, these take the last and then the first, leaving 1 2 3; the replacements then
    // overwrite both ends.
    removeWaveFrame (holder, 99);
    removeWaveFrame (holder, -1);
    replaceWaveFrame (holder, 99, constantFrame (9.0f));
    replaceWaveFrame (holder, -2, constantFrame (8.0f));
    EXPECT_EQ (frameNumbers (holder), (std::vector<float> { 8, 2, 9 }));

    WaveFrameHolder single;
    makeDefaultWaveFrames (single);
    removeWaveFrame (single, 0);
    EXPECT_EQ (waveFrameCount (single), 1) << "the only frame is never removed";

    WaveFrameHolder full;
    fillNumbered (full, 32);
    // Equal pointers below prove that no new table was published, which equal contents would not.
    const auto before = full.load();
    insertWaveFrame (full, 0, constantFrame (0.0f));
    EXPECT_EQ (full.load(), before) << "a full table is left as it was";
}

TEST (WaveFrames, MakingFramesTakesWholeCyclesUpTo32)
{
    WaveFrameHolder holder;
    makeDefaultWaveFrames (holder);

    makeWaveFrames (holder, std::vector<float> (1000, 0.5f));
    EXPECT_EQ (copyWaveFrame (holder, 0), makeSineFrame()) << "less than a cycle changes nothing";

    // A partial cycle at the end is dropped: 4095 samples make one frame, not two.
    makeWaveFrames (holder, std::vector<float> (4095, 0.5f));
    EXPECT_EQ (waveFrameCount (holder), 1);
    EXPECT_EQ (copyWaveFrame (holder, 0), constantFrame (0.5f));

    fillNumbered (holder, 40);
    ASSERT_EQ (waveFrameCount (holder), 32);
    // Frame 31 holding 32 shows that the first 32 cycles are kept; keeping the last 32 would give
    // 40.
    EXPECT_EQ (copyWaveFrame (holder, 31)[0], 32.0f);
}

// A reader holding the table sees it unchanged by later edits, and an edit rebuilds only
// the wave set of the frame it touches.
TEST (WaveFrames, EditsCopyTheTableAndShareUntouchedSets)
{
    WaveFrameHolder holder;
    fillNumbered (holder, 3);
    const auto old = holder.load();

    replaceWaveFrame (holder, 1, makeSquareFrame());
    const auto now = holder.load();

    ASSERT_NE (now, old);
    EXPECT_EQ (old->frames[1][0], 2.0f) << "the published table was written into";
    EXPECT_EQ (now->sets[0], old->sets[0]);
    EXPECT_EQ (now->sets[2], old->sets[2]);
    EXPECT_NE (now->sets[1], old->sets[1]);
    EXPECT_EQ (now->sets[1]->levels[0], makeSquareFrame());
    // A unit square wave's fundamental has amplitude 4 / pi, about 1.273, and index 512 is its
    // peak. Level 0 above keeps the frame unfiltered.
    EXPECT_NEAR (now->sets[1]->levels[10][512], 4.0f / 3.14159265f, 1.0e-3f) << "the square's fundamental alone";
}

/*
 * Checks the conversion between beats and seconds for a song with one base tempo and a list of
 * tempo points. Short lists are compared with times worked out by hand, longer ones by converting
 * there and back or by setting a prepared table against the walk over the song's points. The table
 * test normalises the list before it builds the table, so both sides read the same points.
 */
#include "model/TempoMap.h"
#include <gtest/gtest.h>

namespace
{
    Song songWith (double bpm, std::vector<TempoPoint> tempos)
    {
        Song s;
        s.bpm = bpm;
        s.tempos = std::move (tempos);
        return s;
    }
}

TEST (TempoMap, ConvertsAcrossATempoPoint)
{
    const auto s = songWith (120.0, { { 8.0, 60.0 } });
    struct Case { double beat, seconds; };
    // At 120 bpm a beat lasts 0.5 s, so the point at beat 8 lies at 4 s; from there 60 bpm makes a
    // beat 1 s, giving 5 s at beat 9. Beats before zero run at the song's bpm.
    for (auto c : { Case { 0, 0 }, Case { 4, 2 }, Case { 8, 4 }, Case { 9, 5 }, Case { 10, 6 }, Case { -2, -1 } })
    {
        EXPECT_DOUBLE_EQ (secondsAtBeat (s, c.beat), c.seconds) << c.beat;
        EXPECT_DOUBLE_EQ (beatAtSeconds (s, c.seconds), c.beat) << c.seconds;
    }
    EXPECT_EQ (bpmAtBeat (s, 7.9), 120.0);
    EXPECT_EQ (bpmAtBeat (s, 8.0 - 0.5e-9), 60.0);      // in force from 1e-9 before
    // The point at 8 already counts as reached here, so no change is left and the answer is 1e12.
    EXPECT_EQ (nextTempoChange (s, 8.0 - 0.5e-9), 1e12);
    EXPECT_EQ (nextTempoChange (s, 7.5), 8.0);
}

TEST (TempoMap, EmptyListIsOneTempoBothWays)
{
    const auto s = songWith (90.0, {});
    EXPECT_DOUBLE_EQ (secondsAtBeat (s, 3.0), 2.0);
    EXPECT_DOUBLE_EQ (beatAtSeconds (s, 2.0), 3.0);
    EXPECT_EQ (bpmAtBeat (s, 1000.0), 90.0);
    EXPECT_EQ (nextTempoChange (s, 0.0), 1e12);
}

TEST (TempoMap, ConversionsAreInversesOverSeveralPoints)
{
    const auto s = songWith (100.0, { { 3.0, 180.0 }, { 7.5, 45.0 }, { 20.0, 400.0 } });
    for (double b = -3.0; b < 30.0; b += 0.37)
        EXPECT_NEAR (beatAtSeconds (s, secondsAtBeat (s, b)), b, 1e-9);
    // Past the last point the last tempo holds.
    EXPECT_NEAR (secondsAtBeat (s, 24.0) - secondsAtBeat (s, 20.0), 4.0 * 60.0 / 400.0, 1e-12);
}

TEST (TempoMap, NormalisingDropsEarlyAndSlowPointsSortsStablyAndClamps)
{
    // Beats 0, 1e-10 and -4 are too early and 9 bpm is too slow, so those points go. 15 bpm is
    // kept but raised to 20, and 500 is lowered to 400.
    auto s = songWith (120.0, { { 5.0, 15.0 }, { 0.0, 90.0 }, { 1e-10, 90.0 }, { -4.0, 90.0 }, { 1e-8, 80.0 },
                                { 2.0, 9.0 }, { 3.0, 500.0 }, { 3.0, 70.0 } });
    normaliseTempoList (s);
    const std::vector<TempoPoint> expected { { 1e-8, 80.0 }, { 3.0, 400.0 }, { 3.0, 70.0 }, { 5.0, 20.0 } };
    EXPECT_EQ (s.tempos, expected);
    // Of two points at one beat the later one governs.
    EXPECT_EQ (bpmAtBeat (s, 4.0), 70.0);
}

// The table made once for a song gives exactly the times the walk over its points gives.
TEST (TempoMap, TheTableGivesTheWalksTimesExactly)
{
    Song song;
    song.bpm = 97.0;
    for (int i = 1; i <= 200; ++i)
        song.tempos.push_back ({ i * 0.75, 40.0 + (i * 37) % 300 });
    song.tempos.push_back ({ 150.0 + 1e-12, 133.0 });   // two points nearly at one beat
    normaliseTempoList (song);
    const auto table = makeTempoTable (song);
    // Steps of 1/16 are exact in binary, so beats such as 0.75 land precisely on a point, where
    // the two methods could pick different segments.
    for (double beat = -3.0; beat < 160.0; beat += 0.0625)
    {
        EXPECT_EQ (secondsAtBeat (table, beat), secondsAtBeat (song, beat)) << beat;
        const double seconds = secondsAtBeat (song, beat);
        EXPECT_EQ (beatAtSeconds (table, seconds), beatAtSeconds (song, seconds)) << seconds;
    }
    for (const auto& p : song.tempos)
        EXPECT_EQ (secondsAtBeat (table, p.beat), secondsAtBeat (song, p.beat));
    const auto empty = makeTempoTable (Song {});
    EXPECT_EQ (secondsAtBeat (empty, 6.0), 3.0);
    EXPECT_EQ (beatAtSeconds (empty, 3.0), 6.0);
}

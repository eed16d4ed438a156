/*
 * Checks how buildPatternSong turns the pattern with a given id into a song of its own on a given
 * track. Both tests start from one helper song and vary the pattern's length and loop. The result
 * is empty when no pattern has the id.
 */
#include <gtest/gtest.h>
#include "model/PatternSong.h"
#include "tests/support/Builders.h"

namespace
{
Song songWithPattern (double length, bool loop, double loopStart, double loopEnd)
{
    Song song;
    song.bpm = 97.0;
    // This tempo change must not reach the result, which keeps the plain 97.
    song.tempos.push_back ({ 8.0, 140.0 });
    song.notes[2].push_back (makeNote (40, 0.0, 1.0));   // the track's own notes stay out
    Pattern p;
    p.id = 7;
    p.length = length;
    p.loop = loop;
    p.loopStart = loopStart;
    p.loopEnd = loopEnd;
    // At length 3 the second note, 2.5 to 4.5, is cut to 0.5 and the third starts on the end.
    p.notes = { makeNote (60, 0.0, 1.0), makeNote (62, 2.5, 2.0), makeNote (64, 3.0, 1.0) };
    song.patterns.push_back (p);
    return song;
}
} // namespace

TEST (PatternSong, AThreeBeatPatternPlaysAloneForOneBarOnTheEditedTrack)
{
    const auto played = buildPatternSong (songWithPattern (3.0, true, 0.0, 0.0), 7, 5);
    ASSERT_TRUE (played.has_value());
    EXPECT_EQ (played->bars, 1);
    EXPECT_DOUBLE_EQ (played->playLength, 3.0);
    EXPECT_DOUBLE_EQ (played->bpm, 97.0);
    EXPECT_TRUE (played->tempos.empty());
    EXPECT_TRUE (played->loop);
    EXPECT_DOUBLE_EQ (played->loopStart, 0.0);
    EXPECT_DOUBLE_EQ (played->loopEnd, 3.0) << "a loop end not after its start loops the whole pattern";
    EXPECT_EQ (noteCount (*played), 2) << "the note at the pattern end is dropped, the track's own notes left out";
    ASSERT_EQ (played->notes[5].size(), 2u);
    EXPECT_DOUBLE_EQ (played->notes[5][1].length, 0.5) << "cut at the pattern end";
    EXPECT_FALSE (buildPatternSong (songWithPattern (3.0, true, 0.0, 0.0), 8, 5).has_value());
}

TEST (PatternSong, OwnLoopAndSwing)
{
    auto song = songWithPattern (8.0, false, 2.0, 12.0);
    song.patterns[0].swing = 1.0;
    song.patterns[0].notes.push_back (makeNote (67, 1.25, 1.0));
    const auto played = buildPatternSong (song, 7, 0);
    ASSERT_TRUE (played.has_value());
    EXPECT_EQ (played->bars, 2);
    EXPECT_FALSE (played->loop);
    EXPECT_DOUBLE_EQ (played->loopStart, 2.0);
    // The loop end of 12 is held to the pattern's length.
    EXPECT_DOUBLE_EQ (played->loopEnd, 8.0);
    // The added note is still last although it starts before others, so the pattern's note order
    // is kept.
    const auto& swung = played->notes[0].back();
    EXPECT_DOUBLE_EQ (swung.start, 1.375);
    // Swing moves the start by 0.125 and leaves the end at 2.25, so 1.0 shrinks to 0.875.
    EXPECT_DOUBLE_EQ (swung.length, 0.875);
}

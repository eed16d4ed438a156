/*
 * Checks the defaults of a new Song and the small functions that compare, order, find and count
 * its contents. Each test builds its own values, so none depends on another.
 */
#include "model/Song.h"
#include <gtest/gtest.h>

TEST (Song, NewSongHasFourBarsOfFourAt120WithLoopOffAndNoScale)
{
    Song s;
    EXPECT_EQ (s.bars, 4);
    EXPECT_EQ (s.beatsPerBar, 4);
    EXPECT_EQ (s.bpm, 120.0);
    EXPECT_FALSE (s.loop);
    EXPECT_EQ (s.loopStart, 0.0);
    // Four bars of four beats give 16.
    EXPECT_EQ (s.loopEnd, 16.0);
    EXPECT_EQ (s.scaleType, 0);
    EXPECT_EQ (s.playLength, 0.0);
    EXPECT_EQ (noteCount (s), 0);
}

TEST (Song, SameNoteUsesAMillionthOfABeat)
{
    // Only pitch and start decide: a start 0.0000005 away still matches despite another length and
    // velocity, while 0.000002 is too far.
    const Note a { 60, 1.0, 1.0, 0.8f, false };
    EXPECT_TRUE (sameNote (a, { 60, 1.0000005, 2.0, 0.1f, false }));
    EXPECT_FALSE (sameNote (a, { 60, 1.000002, 1.0, 0.8f, false }));
    EXPECT_FALSE (sameNote (a, { 61, 1.0, 1.0, 0.8f, false }));
}

TEST (Song, NoteOrderIsStartThenPitchThenLongerFirst)
{
    // The equal pair must give false, since std::sort requires a strict order.
    struct Case { Note a, b; bool aFirst; };
    const Case cases[] = {
        { { 60, 2.0, 3.0, 1, false }, { 60, 2.0, 1.0, 1, false }, true },   // longer first
        { { 60, 2.0, 1.0, 1, false }, { 60, 2.0, 3.0, 1, false }, false },
        { { 72, 1.0, 1.0, 1, false }, { 60, 2.0, 1.0, 1, false }, true },   // earlier start
        { { 59, 2.0, 1.0, 1, false }, { 60, 2.0, 9.0, 1, false }, true },   // lower pitch
        { { 60, 2.0, 1.0, 1, false }, { 60, 2.0, 1.0, 1, false }, false },  // equal: strict
    };
    for (auto& c : cases)
        EXPECT_EQ (noteOrder (c.a, c.b), c.aFirst);
}

TEST (Song, FindPatternGivesTheFirstWithTheIdOrNone)
{
    Song s;
    // Both patterns share id 2, so the result shows which end the search starts from.
    s.patterns.push_back ({ 2, "first", 4.0 });
    s.patterns.push_back ({ 2, "second", 4.0 });
    ASSERT_NE (findPattern (s, 2), nullptr);
    EXPECT_EQ (findPattern (s, 2)->name, "first");
    EXPECT_EQ (findPattern (s, 3), nullptr);
}

TEST (Song, NoteCountCountsPlainNotesOfAllTracks)
{
    Song s;
    // The first and last tracks are filled, so a loop that stops short gives less than 5.
    s.notes[0].resize (3);
    s.notes[15].resize (2);
    s.patterns.push_back ({ 1, "p", 4.0, { Note {} } });
    EXPECT_EQ (noteCount (s), 5); // pattern notes are not plain notes
}

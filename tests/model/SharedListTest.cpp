/*
 * Checks that copies of a list share storage until one of them is changed, and that the change
 * then reaches that one list alone. The first test does this across a whole song, the second on a
 * single list through iterators, where positions may come from a list that is still shared.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include "model/Song.h"
#include "tests/support/Builders.h"

TEST (SharedList, CopiesOfASongShareEachTrackUntilItChanges)
{
    Song song;
    // Pitch is 40 plus the track number, so an untouched note on track 5 is 45. Sixteen tracks of
    // 100 notes give the 1600 counted below.
    for (int t = 0; t < Song::numTracks; ++t)
        for (int i = 0; i < 100; ++i)
            song.notes[(size_t) t].push_back (makeNote (40 + t, i * 0.5, 0.25));

    const Song before = song;
    for (int t = 0; t < Song::numTracks; ++t)
        EXPECT_TRUE (song.notes[(size_t) t].sharesWith (before.notes[(size_t) t]));

    // Reading through a changeable song copies nothing.
    const Song& reading = song;
    double sum = 0.0;
    for (const auto& n : reading.notes[3])
        sum += n.start + reading.notes[3][0].length;
    EXPECT_GT (sum, 0.0);
    EXPECT_EQ (noteCount (song), 1600);
    EXPECT_TRUE (song.notes[3].sharesWith (before.notes[3]));

    // One changed note gives that track alone its own list; the copy keeps the old note.
    song.notes[5][10].pitch = 99;
    EXPECT_FALSE (song.notes[5].sharesWith (before.notes[5]));
    EXPECT_EQ (before.notes[5][10].pitch, 45);
    for (int t = 0; t < Song::numTracks; ++t)
        if (t != 5)
            EXPECT_TRUE (song.notes[(size_t) t].sharesWith (before.notes[(size_t) t])) << t;
    EXPECT_FALSE (song.notes == before.notes);
}

TEST (SharedList, InsertsAndErasesAtPositionsOfAListStillShared)
{
    SharedList<Note> list { makeNote (60, 0.0, 1.0), makeNote (62, 1.0, 1.0), makeNote (64, 2.0, 1.0) };
    const auto kept = list;

    // Positions read from the shared list land at the same places in the list's own copy.
    list.insert (kept.begin() + 1, makeNote (61, 0.5, 0.5));
    // The list is now 60, 61, 62, 64, so position 3 is the 64. The kept copy still holds 60, 62,
    // 64.
    list.erase (std::as_const (list).begin() + 3);
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[1].pitch, 61);
    EXPECT_EQ (list[2].pitch, 62);
    EXPECT_EQ (kept.size(), 3u);
    EXPECT_EQ (kept[2].pitch, 64);

    auto other = list;
    // All three iterators must belong to the same storage, whichever call is evaluated first,
    // although the list is shared when the line starts. Only pitch 60 survives here.
    other.erase (std::remove_if (other.begin(), other.end(), [] (const Note& n) { return n.pitch > 60; }), other.end());
    EXPECT_EQ (other.size(), 1u);
    EXPECT_EQ (list.size(), 3u);

    other.clear();
    EXPECT_TRUE (other.empty());
    EXPECT_EQ (other.begin(), other.end());
    other = std::vector<Note> { makeNote (70, 0.0, 1.0) };
    EXPECT_EQ (other.front().pitch, 70);
}

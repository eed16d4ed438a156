/*
 * Runs SongHistory past its size limit and through a full undo and redo. A song is pushed before
 * it is changed; step then replaces the caller's song with a stored state, back for false and
 * forward for true, and returns false when that direction is empty.
 */
#include <gtest/gtest.h>
#include "model/SongHistory.h"
#include "tests/support/Builders.h"

TEST (SongHistory, KeepsTheNewest400StepsAndAnEditEmptiesRedo)
{
    SongHistory history;
    Song song;
    // bars starts at 4, so the 401 pushes hold 4, 1, 2 and so on to 400. The limit drops the 4,
    // and 400 undos end at 1.
    for (int edit = 1; edit <= 401; ++edit)
    {
        history.push (song);
        song.bars = edit;
    }
    int undone = 0;
    while (history.step (song, false))
        ++undone;
    EXPECT_EQ (undone, 400);
    EXPECT_EQ (song.bars, 1) << "the oldest step, taken before the first edit, is gone";
    EXPECT_EQ (history.redo.size(), 400u);

    EXPECT_TRUE (history.step (song, true));
    EXPECT_EQ (song.bars, 2);
    history.push (song);
    EXPECT_FALSE (history.canRedo());
    EXPECT_FALSE (history.step (song, true));
}

TEST (SongHistory, UndoThenRedoGivesBackTheSameSong)
{
    SongHistory history;
    Song song;
    song.notes[4].push_back (makeNote (60, 1.0, 0.5));
    history.push (song);
    Pattern p;
    p.id = 3;
    p.notes.push_back (makeNote (64, 0.0, 1.0));
    song.patterns.push_back (p);
    song.blocks[4].push_back ({ 3, 8.0, 0.0, 0.0 });
    const Song edited = song;

    ASSERT_TRUE (history.step (song, false));
    // The push came before the pattern was added.
    EXPECT_TRUE (song.patterns.empty());
    ASSERT_TRUE (history.step (song, true));
    EXPECT_EQ (song.patterns, edited.patterns);
    EXPECT_EQ (song.blocks, edited.blocks);
    EXPECT_EQ (song.notes, edited.notes);

    history.clear();
    EXPECT_FALSE (history.canUndo());
    EXPECT_FALSE (history.canRedo());
}

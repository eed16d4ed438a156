/*
 * Checks the editing operations on a song: bar commands, pattern creation, blocks that place
 * patterns on tracks, swing, tempo fitting and the audio folder's name. Most tests build a small
 * song, apply one edit in place and compare the start times left behind. Two fixtures supply the
 * richer material, one for bar edits and one for blocks, and each call returns a fresh song, so
 * cases don't affect each other. Pattern blocks refer to patterns by id, and several tests keep a
 * block whose id matches no pattern to pin down what happens then.
 */
#include "model/SongEditing.h"
#include "model/TempoMap.h"
#include <gtest/gtest.h>

namespace
{
    // These helpers keep the stored order and never sort, so comparing their results checks where
    // an edit puts items as well as their times.
    std::vector<double> starts (const std::vector<Note>& v)         { std::vector<double> r; for (auto& x : v) r.push_back (x.start); return r; }
    std::vector<double> starts (const std::vector<PatternBlock>& v) { std::vector<double> r; for (auto& x : v) r.push_back (x.start); return r; }
    std::vector<double> starts (const std::vector<AudioClip>& v)    { std::vector<double> r; for (auto& x : v) r.push_back (x.start); return r; }
    std::vector<double> times (const AutomationLane& l)             { std::vector<double> r; for (auto& x : l.points) r.push_back (x.time); return r; }
    std::vector<double> beats (const Song& s)                       { std::vector<double> r; for (auto& x : s.tempos) r.push_back (x.beat); return r; }

    // A hair before bar 1, to show that bar edits compare with a small tolerance: this note counts
    // as starting at beat 4.
    constexpr double justBefore4 = 4.0 - 1e-10;

    // Four bars of 4/4 with material of every kind before, inside, at the end of and
    // after bar 1 (beats 4 to 8), a tempo change inside it and one after it.
    Song barFixture()
    {
        Song s;
        s.patterns.push_back ({ 1, "P", 4.0 });
        for (double t : { 1.0, justBefore4, 5.0, 8.5, 12.0 })
            s.notes[0].push_back ({ 60, t, 1.0, 0.8f, false });
        s.blocks[1] = { { 1, 4.0 }, { 1, 9.0 } };
        s.audioClips[2].resize (2);
        s.audioClips[2][0].start = 6.0;
        s.audioClips[2][1].start = 2.0;
        s.lanes[3].push_back ({ "volume", { { 0, 0 }, { 4, 0.1f }, { 7.5, 0.2f }, { 8, 0.3f }, { 12, 0.4f } } });
        s.tempos = { { 2.0, 100.0 }, { 6.0, 90.0 }, { 9.0, 80.0 } };
        s.loop = true;
        s.loopStart = 2.0;
        s.loopEnd = 10.0;
        return s;
    }

    using D = std::vector<double>;
}

TEST (SongEditing, DeleteBarRemovesItsMaterialAndPullsTheRestLeft)
{
    auto s = barFixture();
    deleteBar (s, 1);
    EXPECT_EQ (starts (s.notes[0]), (D { 1.0, 4.5, 8.0 }));
    EXPECT_EQ (starts (s.blocks[1]), (D { 5.0 }));
    EXPECT_EQ (starts (s.audioClips[2]), (D { 2.0 }));
    EXPECT_EQ (times (s.lanes[3][0]), (D { 0.0, 4.0, 8.0 }));
    EXPECT_EQ (beats (s), (D { 2.0, 4.0, 5.0 }));   // the change inside moves to the bar start
    EXPECT_EQ (s.loopStart, 2.0);                    // a loop starting before the next bar stays
    EXPECT_EQ (s.loopEnd, 10.0);
    EXPECT_EQ (s.bars, 3);

    // A loop that starts at the next bar's start or later moves left with the material, both ends
    // by 4 beats.
    auto later = barFixture();
    later.loopStart = 8.0;
    later.loopEnd = 12.0;
    deleteBar (later, 1);
    EXPECT_EQ (later.loopStart, 4.0);
    EXPECT_EQ (later.loopEnd, 8.0);
}

// The bar count never falls below one, so deleting the only bar just empties it.
TEST (SongEditing, DeleteBarEdgeCases)
{
    Song one;
    one.bars = 1;
    one.notes[4].push_back ({ 60, 2.0, 1.0, 1.0f, false });
    one.tempos = { { 2.0, 60.0 } };
    deleteBar (one, 0);
    EXPECT_EQ (one.bars, 1);
    EXPECT_TRUE (one.notes[4].empty());
    EXPECT_TRUE (one.tempos.empty()); // moved to beat 0 and dropped

    // A lane emptied by the deletion stays.
    Song lane;
    lane.lanes[0].push_back ({ "pan", { { 1.0, 0.5f } } });
    deleteBar (lane, 0);
    ASSERT_EQ (lane.lanes[0].size(), 1u);
    EXPECT_TRUE (lane.lanes[0][0].points.empty());
}

// Everything from beat 4 on, within the tolerance, moves right by one bar of 4 beats: the lane
// point at 4 goes to 8 and the tempo change at 6 goes to 10. Items before the bar stay where they
// are.
TEST (SongEditing, InsertEmptyBarPushesEverythingFromTheBarRight)
{
    auto s = barFixture();
    insertEmptyBar (s, 1);
    EXPECT_EQ (starts (s.notes[0]), (D { 1.0, justBefore4 + 4.0, 9.0, 12.5, 16.0 }));
    EXPECT_EQ (starts (s.blocks[1]), (D { 8.0, 13.0 }));
    EXPECT_EQ (starts (s.audioClips[2]), (D { 10.0, 2.0 }));
    EXPECT_EQ (times (s.lanes[3][0]), (D { 0.0, 8.0, 11.5, 12.0, 16.0 }));
    EXPECT_EQ (beats (s), (D { 2.0, 10.0, 13.0 }));
    EXPECT_EQ (s.loopStart, 2.0);
    EXPECT_EQ (s.bars, 5);

    // A loop starting exactly at the inserted bar is pushed along with it, and its end goes from
    // 10 to 14.
    auto atBar = barFixture();
    atBar.loopStart = 4.0;
    insertEmptyBar (atBar, 1);
    EXPECT_EQ (atBar.loopStart, 8.0);
    EXPECT_EQ (atBar.loopEnd, 14.0);

    // The bar count stops at 999, yet the notes still move. Bar index 999 starts at beat 3996, so
    // the note there goes to 4000, past the last counted bar.
    Song full;
    full.bars = 999;
    full.notes[0].push_back ({ 60, 3996.0, 1.0, 1.0f, false });
    insertEmptyBar (full, 999);
    EXPECT_EQ (full.bars, 999);
    EXPECT_EQ (full.notes[0][0].start, 4000.0);
}

// Material from beat 8 on first makes room by moving 4 beats right, then the contents of beats 4
// to 8 are copied into the gap. Lane points end up in time order, whereas notes, blocks and clips
// get their copies at the end of the list.
TEST (SongEditing, DuplicateBarCopiesItIntoTheNextBar)
{
    auto s = barFixture();
    s.loopStart = 8.0;   // exactly at the next bar's start
    s.loopEnd = 12.0;
    duplicateBar (s, 1);
    // Copies are appended after the moved originals, in the order of their originals.
    EXPECT_EQ (starts (s.notes[0]), (D { 1.0, justBefore4, 5.0, 12.5, 16.0, justBefore4 + 4.0, 9.0 }));
    EXPECT_EQ (starts (s.blocks[1]), (D { 4.0, 13.0, 8.0 }));
    EXPECT_EQ (starts (s.audioClips[2]), (D { 6.0, 2.0, 10.0 }));
    EXPECT_EQ (times (s.lanes[3][0]), (D { 0.0, 4.0, 7.5, 8.0, 11.5, 12.0, 16.0 }));
    // Point 3 is at beat 8. Its value tells the copy, 0.1, from the original point at 8, which
    // held 0.3 and has moved to 12.
    EXPECT_EQ (s.lanes[3][0].points[3].value, 0.1f);          // the copy of the point at 4
    EXPECT_EQ (beats (s), (D { 2.0, 6.0, 13.0 }));            // the change inside is not repeated
    EXPECT_EQ (s.loopStart, 12.0);
    EXPECT_EQ (s.loopEnd, 16.0);
    EXPECT_EQ (s.bars, 5);
}

// Bars are counted from 0 and scaled by the beats per bar: bar 2 of a song in three covers beats 6
// to 9. Commands 0 and 1 each add a bar to the default four, and command 2 removes one.
TEST (SongEditing, BarCommandsDispatchAndTheLastLoopsTheBar)
{
    Song s;
    s.beatsPerBar = 3;
    applyBarCommand (s, 2, 3);
    EXPECT_TRUE (s.loop);
    EXPECT_EQ (s.loopStart, 6.0);
    EXPECT_EQ (s.loopEnd, 9.0);

    const struct { int command, bars; } cases[] = { { 0, 5 }, { 1, 5 }, { 2, 3 } };
    for (auto c : cases)
    {
        Song t;
        applyBarCommand (t, 0, c.command);
        EXPECT_EQ (t.bars, c.bars) << c.command;
    }
}

// The count is the beat divided by 4 and rounded up, so 33 needs 9 bars. An overshoot of 1e-10
// doesn't add a bar. The result is capped at 999 and never drops below the present count, even for
// a negative beat.
TEST (SongEditing, GrowBarsToCover)
{
    const struct { double beat; int bars; } cases[] = {
        { 0.0, 4 }, { 16.0, 4 }, { 16.0 + 1e-10, 4 }, { 16.5, 5 }, { 33.0, 9 }, { 1e9, 999 }, { -50.0, 4 },
    };
    for (auto c : cases)
    {
        Song s;
        growBarsToCover (s, c.beat);
        EXPECT_EQ (s.bars, c.bars) << c.beat;
    }
}

// The name takes the lowest free number, here the gap at 2, while the id is one above the highest
// in use, 4 + 1. The very short length 0.1 is raised to 0.75 in this three-beat song.
TEST (SongEditing, NewPatternsGetFreeNamesAndIds)
{
    Song s;
    s.beatsPerBar = 3;
    s.patterns.push_back ({ 4, "Pattern 1", 4.0 });
    s.patterns.push_back ({ 2, "Pattern 3", 4.0 });
    EXPECT_EQ (freePatternName (s), "Pattern 2");
    const int id = addPattern (s, {}, 0.1);
    EXPECT_EQ (id, 5);
    EXPECT_EQ (s.patterns.back().name, "Pattern 2");
    EXPECT_EQ (s.patterns.back().length, 0.75);
    EXPECT_TRUE (s.patterns.back().loop);
    EXPECT_EQ (addPattern (s, "Verse", 8.0), 6);
    EXPECT_EQ (s.patterns.back().name, "Verse");

    // An id at the top of the range read from a file does not overflow.
    Song top;
    top.patterns.push_back ({ std::numeric_limits<int>::max(), "x", 4.0 });
    // One above the largest int can't be represented, so a free id is found lower down instead.
    EXPECT_EQ (addPattern (top, {}, 4.0), 1);
}

// The pattern starts at the bar line before the earliest chosen note: 5.5 lies in the bar at 4, so
// the notes become 1.5 and 3. The last one ends at 9.25, which is 5.25 beats in, and rounding up
// to whole bars gives 8. A block at beat 4 then takes the place of the notes on the track.
TEST (SongEditing, MakePatternFromNotesMovesThemIntoWholeBars)
{
    Song s;
    auto& n = s.notes[2];
    n = { { 60, 0.0, 1.0, 1.0f, false }, { 62, 5.5, 1.0, 0.5f, true }, { 64, 7.0, 2.25, 0.7f, false },
          { 65, 20.0, 1.0, 1.0f, false } };
    // With no notes chosen the result is 0, meaning no pattern was made, and the song is left as
    // it was.
    EXPECT_EQ (makePatternFromNotes (s, 2, {}), 0);
    EXPECT_TRUE (s.patterns.empty());

    const int id = makePatternFromNotes (s, 2, { 2, 1 });
    ASSERT_EQ (s.patterns.size(), 1u);
    const auto& p = s.patterns[0];
    EXPECT_EQ (p.id, id);
    EXPECT_EQ (p.name, "Pattern 1");
    EXPECT_EQ (p.length, 8.0);
    ASSERT_EQ (p.notes.size(), 2u);
    EXPECT_EQ (p.notes[0], (Note { 62, 1.5, 1.0, 0.5f, true }));   // ascending index order
    EXPECT_EQ (p.notes[1].start, 3.0);
    EXPECT_EQ (starts (s.notes[2]), (D { 0.0, 20.0 }));
    ASSERT_EQ (s.blocks[2].size(), 1u);
    EXPECT_EQ (s.blocks[2][0], (PatternBlock { id, 4.0, 0.0, 0.0 }));
}

// A block holds pattern id, start, offset into the pattern and length, where length 0 means up to
// the pattern's end. The window is cut at that end: offset 1 with length 9 in a 4-beat pattern
// leaves 3. An offset past the end, or a missing pattern, gives 0, so the block ends where it
// starts.
TEST (SongEditing, BlockWindowLength)
{
    Song s;
    s.patterns.push_back ({ 1, "P", 4.0 });
    const struct { PatternBlock block; double length; } cases[] = {
        { { 1, 8.0, 0.0, 0.0 }, 4.0 }, { { 1, 8.0, 2.0, 0.0 }, 2.0 }, { { 1, 8.0, 1.0, 2.0 }, 2.0 },
        { { 1, 8.0, 1.0, 9.0 }, 3.0 }, { { 1, 8.0, 6.0, 0.0 }, 0.0 }, { { 7, 8.0, 0.0, 0.0 }, 0.0 },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (patternBlockLength (s, c.block), c.length);
        EXPECT_EQ (patternBlockEnd (s, c.block), 8.0 + c.length);
    }
}

// Time is split into quarter-beat steps, and anything in an odd step is delayed by swing times
// 0.125. At full swing 1.25 becomes 1.375, and at half swing 0.25 becomes 0.3125. The offset
// within the step is kept, so 1.26 becomes 1.385, but 1.234 is still in an even step and stays.
// The time just under 2 counts as 2; otherwise it would fall in step 7 and be delayed.
TEST (SongEditing, SwingDelaysTheOffBeatSixteenths)
{
    Pattern p;
    p.swing = 1.0;
    const struct { double t, swung; } full[] = {
        { 1.25, 1.375 }, { 1.26, 1.385 }, { 1.5, 1.5 }, { 1.75, 1.875 }, { 1.234, 1.234 }, { 0.0, 0.0 },
        { 2.0 - 1e-10, 2.0 - 1e-10 },
    };
    for (auto c : full)
        EXPECT_NEAR (applySwing (p, c.t), c.swung, 1e-12) << c.t;
    p.swing = 0.5;
    EXPECT_DOUBLE_EQ (applySwing (p, 0.25), 0.3125);
    p.swing = 0.0;
    EXPECT_EQ (applySwing (p, 0.25), 0.25);
}

namespace
{
    // A 4-beat pattern with full swing placed twice: once from beat 2 of the pattern to its
    // end, once over its first two beats; plus a block of a missing pattern.
    Song blockFixture()
    {
        Song s;
        Pattern p { 1, "P", 4.0 };
        p.swing = 1.0;
        p.notes = { { 60, 0.0, 1.0, 0.9f, false }, { 61, 1.25, 0.5, 0.8f, true }, { 62, 2.0, 1.0, 0.7f, false },
                    { 63, 3.5, 1.0, 0.6f, false } };
        s.patterns.push_back (p);
        s.notes[5].push_back ({ 40, 30.0, 1.0, 1.0f, false });
        // The windows are beats 8 to 10 and 16 to 18. Other tests use these blocks by index, so
        // their order matters.
        s.blocks[5] = { { 1, 8.0, 2.0, 0.0 }, { 1, 16.0, 0.0, 2.0 }, { 9, 20.0, 0.0, 0.0 } };
        return s;
    }
}

// Each block adds the pattern's notes that start inside its window, moved to the block's position.
// The note at 2.0 is heard in the first block but not in the second, whose window ends there. The
// missing pattern's block adds nothing, so one own note plus two from each placed block makes
// five.
TEST (SongEditing, PlaybackSongExpandsBlocksWithSwingAndCutsAtTheWindow)
{
    const auto s = blockFixture();
    const auto play = buildPlaybackSong (s);
    EXPECT_TRUE (play.patterns.empty());
    for (auto& b : play.blocks)
        EXPECT_TRUE (b.empty());

    const auto& n = play.notes[5];
    ASSERT_EQ (n.size(), 5u);
    EXPECT_EQ (n[0].pitch, 40);                                     // the track's own notes first
    EXPECT_EQ (n[1], (Note { 62, 8.0, 1.0, 0.7f, false }));
    EXPECT_EQ (n[2], (Note { 63, 9.5, 0.5, 0.6f, false }));         // cut at the pattern's end
    EXPECT_EQ (n[3], (Note { 60, 16.0, 1.0, 0.9f, false }));
    EXPECT_EQ (n[4].pitch, 61);
    // Beat 1.25 swings to 1.375, and the block starts at 16. The end stays at 17.75, so the length
    // shrinks from 0.5 to 0.375.
    EXPECT_DOUBLE_EQ (n[4].start, 17.375);                          // swung...
    EXPECT_DOUBLE_EQ (n[4].length, 0.375);                          // ...with its end kept
    EXPECT_TRUE (n[4].slide);
    EXPECT_EQ (s.blocks[5].size(), 3u);                             // the editing song is untouched
}

// Flattening writes a block's notes onto the track and removes the block, so playback before it
// should match the plain notes after it. Both sides are sorted because the two routes may append
// notes in different orders.
TEST (SongEditing, FlattenAndRemovePatternKeepTheSoundWithoutSwing)
{
    auto s = blockFixture();
    s.patterns[0].swing = 0.0;
    auto sorted = [] (std::vector<Note> v) { std::sort (v.begin(), v.end(), noteOrder); return v; };
    const auto before = sorted (buildPlaybackSong (s).notes[5]);

    auto one = s;
    flattenPatternBlock (one, 5, 0);
    EXPECT_EQ (one.blocks[5].size(), 2u);
    EXPECT_EQ (one.patterns.size(), 1u);
    EXPECT_EQ (starts (one.notes[5]), (D { 30.0, 8.0, 9.5 }));
    EXPECT_EQ (one.notes[5][2].length, 0.5);
    flattenPatternBlock (one, 5, 7);   // out of range: nothing
    // Index 1 is this block only because the first flatten removed an entry and shifted the rest
    // down.
    flattenPatternBlock (one, 5, 1);   // the missing pattern's block just goes
    EXPECT_EQ (one.blocks[5].size(), 1u);
    EXPECT_EQ (one.notes[5].size(), 3u);

    // Removing the pattern first writes out both of its blocks, so what was heard before is still
    // on the track.
    removePattern (s, 1);
    EXPECT_TRUE (s.patterns.empty());
    ASSERT_EQ (s.blocks[5].size(), 1u);   // only the missing pattern's block is left
    EXPECT_EQ (sorted (s.notes[5]), before);
}

// The last argument chooses the edit. Edit 3 gives one block its own copy of the pattern, so later
// changes to the copy don't reach the other blocks. The copy takes over the loop settings but not
// the swing.
TEST (SongEditing, BlockMenuEdits)
{
    auto s = blockFixture();
    s.patterns[0].loop = false;
    s.patterns[0].loopStart = 1.0;
    s.patterns[0].loopEnd = 3.0;

    const int id = applyPatternBlockEdit (s, 5, 1, 3);
    ASSERT_EQ (s.patterns.size(), 2u);
    // This reference points into the song's pattern list, so it is read only before the later
    // edits, which can remove patterns.
    const auto& copy = s.patterns[1];
    EXPECT_EQ (copy.id, id);
    EXPECT_EQ (copy.name, "P copy");
    EXPECT_EQ (copy.notes, s.patterns[0].notes);
    EXPECT_EQ (copy.length, 4.0);
    EXPECT_FALSE (copy.loop);
    EXPECT_EQ (copy.loopEnd, 3.0);
    EXPECT_EQ (copy.swing, 0.0);
    EXPECT_EQ (s.blocks[5][1].patternId, id);
    EXPECT_EQ (s.blocks[5][0].patternId, 1);

    EXPECT_EQ (applyPatternBlockEdit (s, 5, 2, 4), 0);    // its pattern is missing: nothing
    EXPECT_EQ (s.blocks[5].size(), 3u);
    // Block 0 played pattern 1, which is kept although no block uses it any more. The copy's block
    // moves up to index 0, which the next edit relies on.
    applyPatternBlockEdit (s, 5, 0, 4);                   // dissolve this block only
    EXPECT_EQ (s.blocks[5].size(), 2u);
    EXPECT_EQ (s.patterns.size(), 2u);
    applyPatternBlockEdit (s, 5, 0, 5);                   // dissolve all of the copy and remove it
    EXPECT_EQ (s.patterns.size(), 1u);
    EXPECT_EQ (s.patterns[0].id, 1);
}

// Unlike the copy made through a block edit, copyPattern doesn't carry over the loop points. Uses
// are counted across all tracks: two on track 5 and one on track 7.
TEST (SongEditing, APatternsCopyAndItsDeletionWithEveryBlock)
{
    auto s = blockFixture();
    s.patterns[0].loopStart = 2.0;
    s.patterns[0].loopEnd = 6.0;
    s.blocks[7].push_back ({ 1, 0.0 });
    EXPECT_EQ (patternUseCount (s, 1), 3);
    EXPECT_EQ (patternUseCount (s, 9), 1) << "a block of a missing pattern still counts as its";

    // The copy has the notes and length, and a new pattern's loop and swing.
    const int id = copyPattern (s, 1);
    ASSERT_EQ (s.patterns.size(), 2u);
    EXPECT_EQ (s.patterns[1].id, id);
    EXPECT_EQ (s.patterns[1].name, "P copy");
    EXPECT_EQ (s.patterns[1].notes, s.patterns[0].notes);
    EXPECT_EQ (s.patterns[1].loopEnd, 0.0);
    EXPECT_EQ (s.patterns[1].swing, 0.0);
    EXPECT_EQ (patternUseCount (s, id), 0);
    // An id that matches no pattern gives 0 and adds nothing.
    EXPECT_EQ (copyPattern (s, 42), 0);

    // Deleting a block keeps its pattern; deleting the pattern takes every block with it
    // and leaves the tracks' own notes.
    applyPatternBlockEdit (s, 5, 0, 6);
    EXPECT_EQ (s.blocks[5].size(), 2u);
    EXPECT_EQ (s.patterns.size(), 2u);
    // Edit 7 works out the pattern from the block on track 7, then removes its blocks on track 5
    // as well. Only the track's own note remains there, so nothing was written out, in contrast to
    // edit 5.
    applyPatternBlockEdit (s, 7, 0, 7);
    EXPECT_EQ (findPattern (s, 1), nullptr);
    EXPECT_TRUE (s.blocks[7].empty());
    ASSERT_EQ (s.blocks[5].size(), 1u);
    EXPECT_EQ (s.blocks[5][0].patternId, 9);
    EXPECT_EQ (s.notes[5].size(), 1u);
}

// The tempo is adjusted so that the length fills whole bars. Three seconds at 100 bpm is 5 beats;
// taking it as 4 gives 4 * 60 / 3 = 80. Seven seconds at 130 is about 15.2 beats, taken as 16, and
// 137.142... is rounded to two decimals. A zero or very short length returns the given tempo.
TEST (SongEditing, SuggestTempoForLength)
{
    const struct { double seconds, bpm, suggested; } cases[] = {
        { 8.0, 120.0, 120.0 }, { 3.0, 100.0, 80.0 }, { 0.1, 120.0, 120.0 }, { 7.0, 130.0, 137.14 }, { 0.0, 95.0, 95.0 },
    };
    for (auto c : cases)
        EXPECT_DOUBLE_EQ (suggestTempoForLength (c.seconds, c.bpm), c.suggested) << c.seconds;
}

// Only the last extension is dropped, so other dots in the name survive, and a name without an
// extension is used whole. The test compares paths and creates nothing on disk.
TEST (SongEditing, SongAudioFolderIsBesideTheProject)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory);
    EXPECT_EQ (songAudioFolder (dir.getChildFile ("Demo.sorvelin")), dir.getChildFile ("Demo audio"));
    EXPECT_EQ (songAudioFolder (dir.getChildFile ("My.song.v2.sorvelin")), dir.getChildFile ("My.song.v2 audio"));
    EXPECT_EQ (songAudioFolder (dir.getChildFile ("Plain")), dir.getChildFile ("Plain audio"));
}

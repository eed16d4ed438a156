// A take's events as the audio thread leaves them in the player's queue, drained into
// notes as the timer does.
#include <gtest/gtest.h>
#include "tests/pages/PageRig.h"

namespace
{
// One take with its own song and player. While pattern is null, finished notes go to the track
// named in the event; otherwise they go to the pattern.
struct Take
{
    PageRig rig;
    MidiTake take;
    Pattern* pattern = nullptr;

    // One timer tick; returns the number of notes finished, not of events read.
    int drain() { return take.drain (rig.songPlayer, rig.song, pattern); }
};
} // namespace

TEST (MidiTake, NotesTakeTheirLengthAcrossTheLoopTheSongEndOrTheOpenPattern)
{
    struct Case
    {
        const char* what;
        bool loop;
        bool pattern;
        double on, off;
        double start, length;
    };
    // A note-off that lies before its note-on gets one cycle added: 0.5 - 15.5 + 16 = 1, 1 - 15 +
    // 16 = 2, and 0.5 - 3.5 + 4 = 1 in the pattern. The 0.01 beat of the third case is raised to
    // the minimum of 0.05.
    const Case cases[] = {
        { "loop 0..16, wrapping", true, false, 15.5, 0.5, 15.5, 1.0 },
        { "no loop: the song's 16 beats", false, false, 15.0, 1.0, 15.0, 2.0 },
        { "shorter than 0.05 beat", false, false, 2.0, 2.01, 2.0, 0.05 },
        { "4-beat pattern, wrapping", false, true, 3.5, 0.5, 3.5, 1.0 },
    };
    for (const auto& c : cases)
    {
        Take t;
        t.rig.song.loop = c.loop;
        if (c.pattern)
        {
            Pattern p;
            p.id = 7;
            p.length = 4.0;
            t.rig.song.patterns.push_back (p);
            t.pattern = &t.rig.song.patterns.back();
        }
        t.take.begin();
        t.rig.pushEvent (60, c.on, true, 3);
        t.rig.pushEvent (60, c.off, false, 3);
        EXPECT_EQ (t.drain(), 1) << c.what;

        const std::vector<Note>& notes = c.pattern ? t.pattern->notes : t.rig.song.notes[3].read();
        ASSERT_EQ (notes.size(), 1u) << c.what;
        EXPECT_DOUBLE_EQ (notes[0].start, c.start) << c.what;
        EXPECT_NEAR (notes[0].length, c.length, 1e-9) << c.what;
        EXPECT_FLOAT_EQ (notes[0].velocity, 0.8f) << c.what;
        if (c.pattern)
            EXPECT_TRUE (t.rig.song.notes[3].empty()) << c.what << ": the pattern takes the note, not the track";
    }
}

TEST (MidiTake, ASecondNoteOnRestartsTheNoteAndAnUnmatchedNoteOffWritesNothing)
{
    Take t;
    t.take.begin();
    t.rig.pushEvent (64, 1.0, true);
    // Replaces the held start of 1.0, so the note-off at 3.0 gives one note of 3 - 2 = 1 beat.
    t.rig.pushEvent (64, 2.0, true);
    t.rig.pushEvent (64, 3.0, false);
    t.rig.pushEvent (65, 3.5, false);
    EXPECT_EQ (t.drain(), 1);
    ASSERT_EQ (t.rig.song.notes[0].size(), 1u);
    EXPECT_DOUBLE_EQ (t.rig.song.notes[0][0].start, 2.0);
    EXPECT_DOUBLE_EQ (t.rig.song.notes[0][0].length, 1.0);
}

TEST (MidiTake, ATickReadsAtMost256EventsAndLeavesTheRestQueued)
{
    Take t;
    t.take.begin();
    for (int i = 0; i < 200; ++i)
    {
        t.rig.pushEvent (40 + i % 60, i * 0.1, true);
        t.rig.pushEvent (40 + i % 60, i * 0.1 + 0.05, false);
    }
    // 200 notes queue 400 events. The first tick reads 256, which is 128 whole on/off pairs, and
    // leaves 144 for the 72 notes of the second.
    EXPECT_EQ (t.drain(), 128);
    EXPECT_EQ (t.rig.songPlayer.recordQueue.getNumReady(), 144);
    EXPECT_EQ (t.drain(), 72);
    EXPECT_EQ (t.rig.song.notes[0].size(), 200u);
}

TEST (MidiTake, EndingATakeWritesHeldNotesToThePlayheadAndStoppingDropsThem)
{
    Take ended;
    ended.take.begin();
    ended.rig.pushEvent (60, 4.0, true);
    ended.drain();
    // The held note ends at the playhead passed in: 6.5 - 4.0 = 2.5 beats.
    EXPECT_EQ (ended.take.finish (ended.rig.songPlayer, ended.rig.song, nullptr, 6.5), 1);
    ASSERT_EQ (ended.rig.song.notes[0].size(), 1u);
    EXPECT_DOUBLE_EQ (ended.rig.song.notes[0][0].length, 2.5);
    EXPECT_TRUE (ended.take.heldNotes.empty());

    Take stopped;
    stopped.take.begin();
    stopped.rig.pushEvent (60, 4.0, true);
    stopped.drain();
    EXPECT_EQ (stopped.take.drop (stopped.rig.songPlayer, stopped.rig.song, nullptr), 0);
    EXPECT_TRUE (stopped.rig.song.notes[0].empty());
    EXPECT_TRUE (stopped.take.heldNotes.empty());
}

TEST (MidiTake, ANoteOnLeftInTheQueueWhenATakeEndsIsNotWrittenIntoTheNext)
{
    Take t;
    t.take.begin();
    t.rig.pushEvent (60, 1.0, true);
    t.rig.pushEvent (60, 2.0, false);
    // Played just before the take ended, still in the queue when Record is clicked off.
    t.rig.pushEvent (72, 3.0, true);
    // No drain comes before this, so finish must read the queue itself. Key 72 has no note-off and
    // can only end at the playhead, 3.25.
    t.take.finish (t.rig.songPlayer, t.rig.song, nullptr, 3.25);
    EXPECT_EQ (t.rig.songPlayer.recordQueue.getNumReady(), 0) << "the queue is read before the take closes";
    const auto firstTake = t.rig.song.notes[0].size();

    // The next take: a note-off of that key must find nothing held.
    t.take.begin();
    t.rig.pushEvent (72, 9.0, false);
    t.rig.pushEvent (50, 9.0, true);
    t.rig.pushEvent (50, 10.0, false);
    t.drain();
    t.take.finish (t.rig.songPlayer, t.rig.song, nullptr, 12.0);
    ASSERT_EQ (t.rig.song.notes[0].size(), firstTake + 1);
    EXPECT_EQ (t.rig.song.notes[0].back().pitch, 50);
    // The first take's own 72 starts at 3.0, so the limit of 3.5 tells it from one written by the
    // second take.
    for (const auto& n : t.rig.song.notes[0])
        EXPECT_FALSE (n.pitch == 72 && n.start > 3.5) << "a late note-on of the last take became a note of this one";
}

TEST (MidiTake, ANoteHeldFromBeforeATakeBeganIsForgotten)
{
    Take t;
    // Held notes are keyed by track and pitch and keep start and velocity. Had begin left this
    // one, the note-off at 5.0 would have written a 4-beat note.
    t.take.heldNotes[{ 0, 60 }] = { 1.0, 0.5f };
    t.take.begin();
    t.rig.pushEvent (60, 5.0, false);
    EXPECT_EQ (t.drain(), 0);
    EXPECT_TRUE (t.rig.song.notes[0].empty());
}

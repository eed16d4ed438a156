/*
 * Drives the on-screen keyboard with a made-up set of held computer keys, hand-built mouse events
 * and a hand-moved clock, then reads back which notes sound from the MIDI keyboard state it shares
 * with the view. A press sounds at once, but letting go of a computer key only starts a gap, so
 * ending its note takes a poll that sees the key up, a clock step and a call to endReleasedNotes,
 * in that order. Mouse notes and releaseHeldNotes need no such wait. Layout, badge texts and
 * painting are checked on the same view without opening a window.
 */
#include <gtest/gtest.h>
#include <set>
#include "editors/KeyboardView.h"
#include "model/ScaleText.h"
#include "model/Tuning.h"

namespace
{
// The view is built on references to the state and the tuning, so both are declared before it:
// they are constructed first and destroyed last.
struct KeyboardRig
{
    juce::MidiKeyboardState state;
    Tuning tuning;
    KeyboardView view { state, tuning };

    KeyboardRig()
    {
        view.setSize (1040, 100);
        view.clock = [this] { return now; };
    }

    // The computer keys held down, by character, and the time.
    std::set<juce::juce_wchar> down;
    // In milliseconds, and moved only by the tests, so the repeat gap can be checked to the
    // millisecond without waiting.
    double now = 1000.0;
    bool poll (bool ctrl = false)
    {
        // Passes on the view's answer, which the tests expect to be true when a key newly starts a
        // note and false when nothing starts, including while a key is merely held.
        return view.pollComputerKeys ([this] (juce::juce_wchar c) { return down.count (c) > 0; }, ctrl);
    }
    // The keys let go of: after a poll, their notes end once the repeat gap has passed.
    void release (std::initializer_list<juce::juce_wchar> keys, bool ctrl = false)
    {
        for (auto k : keys)
            down.erase (k);
        // This poll is what notices the keys are up and stamps the release with the current time.
        // Moving the clock first would leave the gap still to run when endReleasedNotes is called.
        poll (ctrl);
        now += KeyboardView::repeatGapMs;
        view.endReleasedNotes();
    }

    juce::MouseEvent mouseAt (juce::Point<float> p)
    {
        // The event carries no button and no drag flag, so the handler the test calls, mouseDown,
        // mouseDrag or mouseUp, is what tells them apart.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &view, &view, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
    }

    std::vector<int> notesOn() const
    {
        std::vector<int> notes;
        // The mask 0xffff covers all 16 channels. Notes come out in ascending order, so the
        // expected lists must be written that way too.
        for (int n = 0; n < 128; ++n)
            if (state.isNoteOnForChannels (0xffff, n))
                notes.push_back (n);
        return notes;
    }

    // The centre of the laid-out key of a note.
    juce::Point<float> centreOf (int note, float heightShare = 0.5f) const
    {
        // A heightShare near 0 lands where black keys overlap the white ones, near 1 on the bare
        // front of a white key. A note without a key gives a point outside the view.
        for (const auto& k : view.getKeys())
            if (k.note == note)
                return { k.x + k.width * 0.5f, k.y + k.height * heightShare };
        return { -1, -1 };
    }
};
} // namespace

TEST (KeyboardView, ComputerKeysPlayThirtyThreeNotesFromC3)
{
    // The first and last key of each row: 10 keys from 48 to 57, 11 from 58 to 68 and 12 from 69
    // to 80, which makes 33.
    struct Case { juce::juce_wchar key; int note; };
    const Case cases[] = { { 'z', 48 }, { '/', 57 }, { 'a', 58 }, { '\'', 68 }, { 'q', 69 }, { ']', 80 } };
    for (const auto& c : cases)
    {
        KeyboardRig rig;
        rig.down = { c.key };
        EXPECT_TRUE (rig.poll());
        EXPECT_EQ (rig.notesOn(), std::vector<int> { c.note }) << (char) c.key;
        EXPECT_TRUE (rig.state.isNoteOn (1, c.note));

        rig.release ({ c.key });
        EXPECT_TRUE (rig.notesOn().empty());
    }
}

TEST (KeyboardView, ComputerKeysFollowTheBaseKeyOfTheOwnLayout)
{
    KeyboardRig rig;
    rig.tuning.customLayout = true;
    rig.tuning.baseKey = 100;
    // The last key lies 32 above the first, so it would be 100 + 32 = 132 and is held at 127.
    rig.down = { 'z', ']' };
    rig.poll();
    EXPECT_EQ (rig.notesOn(), (std::vector<int> { 100, 127 }));   // the run is kept inside 0..127
}

TEST (KeyboardView, CtrlBlocksAPressButNotARelease)
{
    KeyboardRig rig;
    rig.down = { 'z' };
    EXPECT_FALSE (rig.poll (true));
    EXPECT_TRUE (rig.notesOn().empty());

    // The key never went up between these polls, so a press blocked by Ctrl must not be remembered
    // as held, or it would stay silent here.
    EXPECT_TRUE (rig.poll (false));   // pressed without Ctrl: it sounds
    EXPECT_EQ (rig.notesOn(), std::vector<int> { 48 });
    EXPECT_FALSE (rig.poll (false));  // still held: not switched on again

    rig.release ({ 'z' }, true);      // released while Ctrl is down: it stops
    EXPECT_TRUE (rig.notesOn().empty());
}

// The system repeats a held key as a release followed at once by a press: the note goes on,
// switched on once; a release with no press after it ends the note once the gap has
// passed, and the key pressed again later is a new note.
TEST (KeyboardView, AHeldKeyRepeatedByTheSystemIsOneNote)
{
    KeyboardRig rig;
    juce::MidiBuffer events;
    int ons = 0, offs = 0;
    const auto count = [&]
    {
        // The last argument makes the state add the note-ons and note-offs it has queued to the
        // buffer. Clearing the buffer afterwards keeps them from being counted again in the next
        // round.
        rig.state.processNextMidiBuffer (events, 0, 512, true);
        for (const auto meta : events)
            (meta.getMessage().isNoteOn() ? ons : offs) += 1;
        events.clear();
    };
    rig.down = { 'z' };
    rig.poll();
    for (int repeat = 0; repeat < 60; ++repeat)   // 2.4 s of repeats at 25 a second
    {
        rig.now += 40.0;
        rig.down.erase ('z');
        rig.poll();
        rig.now += 0.5;   // the press of the pair, at once
        rig.down.insert ('z');
        rig.poll();
        // Called after the press has returned, when no release should be pending. If the press
        // failed to cancel it, the note would end in a later round and offs would rise above 0.
        rig.view.endReleasedNotes();
        count();
    }
    EXPECT_EQ (ons, 1);
    EXPECT_EQ (offs, 0);
    EXPECT_EQ (rig.notesOn(), std::vector<int> { 48 });

    rig.down.clear();
    rig.poll();
    rig.now += KeyboardView::repeatGapMs - 1.0;
    EXPECT_FALSE (rig.view.endReleasedNotes()) << "not yet: a press may still follow";
    EXPECT_EQ (rig.notesOn(), std::vector<int> { 48 });
    // Now exactly repeatGapMs after the release: the boundary itself counts as passed.
    rig.now += 1.0;
    EXPECT_TRUE (rig.view.endReleasedNotes());
    EXPECT_TRUE (rig.notesOn().empty());
    count();
    EXPECT_EQ (offs, 1);

    rig.down = { 'z' };
    EXPECT_TRUE (rig.poll()) << "pressed again later: a new note";
    count();
    EXPECT_EQ (ons, 2);
}

TEST (KeyboardView, ReleasingHeldNotesStopsKeysAndMouse)
{
    KeyboardRig rig;
    rig.down = { 'z', 'x' };
    rig.poll();
    rig.view.mouseDown (rig.mouseAt (rig.centreOf (72)));
    EXPECT_EQ (rig.notesOn(), (std::vector<int> { 48, 49, 72 }));

    // Ends the notes at once, with no clock step, although the computer keys are still in the down
    // set.
    rig.view.releaseHeldNotes();
    EXPECT_TRUE (rig.notesOn().empty());
    EXPECT_TRUE (rig.view.getHeldKeys().empty());
    EXPECT_EQ (rig.view.getMouseKey(), -1);

    // The keys are forgotten: still held down, they sound again at the next poll.
    rig.poll();
    EXPECT_EQ (rig.notesOn(), (std::vector<int> { 48, 49 }));
}

TEST (KeyboardView, MousePlaysAGlissandoAndBlackKeysLieOnTop)
{
    KeyboardRig rig;
    // The upper part of C#4 lies over C4 and D4: the black key sounds.
    rig.view.mouseDown (rig.mouseAt (rig.centreOf (61, 0.2f)));
    EXPECT_EQ (rig.notesOn(), std::vector<int> { 61 });
    EXPECT_EQ (rig.view.keyAt (rig.centreOf (60, 0.9f)), 60);

    // Dragging from one key to another ends the first note and starts the next, so just 64 is
    // left.
    rig.view.mouseDrag (rig.mouseAt (rig.centreOf (64)));
    EXPECT_EQ (rig.notesOn(), std::vector<int> { 64 });
    rig.view.mouseUp (rig.mouseAt (rig.centreOf (64)));
    EXPECT_TRUE (rig.notesOn().empty());
    EXPECT_TRUE (rig.state.isNoteOnForChannels (0xffff, 64) == false);
}

TEST (KeyboardView, PickModePicksAndSoundsTheKeyWithoutGlissando)
{
    KeyboardRig rig;
    int picked = -1;
    rig.view.pickMode = true;
    rig.view.onKeyPicked = [&] (int key) { picked = key; };

    rig.view.mouseDown (rig.mouseAt (rig.centreOf (60)));
    EXPECT_EQ (picked, 60);
    EXPECT_EQ (rig.view.pickedKey, 60);
    EXPECT_EQ (rig.notesOn(), std::vector<int> { 60 });

    // In pick mode a drag leaves the picked key sounding, and letting go over another key still
    // ends that note while the pick stays.
    rig.view.mouseDrag (rig.mouseAt (rig.centreOf (64)));
    EXPECT_EQ (rig.notesOn(), std::vector<int> { 60 });
    rig.view.mouseUp (rig.mouseAt (rig.centreOf (64)));
    EXPECT_TRUE (rig.notesOn().empty());
    EXPECT_EQ (rig.view.pickedKey, 60);
}

TEST (KeyboardView, CaptionBadgeTakesTheClick)
{
    KeyboardRig rig;
    int clicks = 0;
    rig.view.caption = "Keys: this track";
    rig.view.onCaptionClicked = [&] { ++clicks; };
    const auto badge = rig.view.captionArea();
    EXPECT_EQ (badge.getRight(), rig.view.getWidth() - 6);
    EXPECT_EQ (badge.getY(), 4);

    // The badge covers part of the keys, so the click must reach the caption callback without
    // sounding what lies beneath.
    rig.view.mouseDown (rig.mouseAt (badge.getCentre().toFloat()));
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (rig.notesOn().empty());

    rig.view.caption = {};
    EXPECT_TRUE (rig.view.captionArea().isEmpty());
}

TEST (KeyboardView, LayoutOfPianoAndOwnScale)
{
    KeyboardRig rig;
    const auto& piano = rig.view.getKeys();
    ASSERT_EQ (piano.size(), 88u);
    EXPECT_EQ (std::count_if (piano.begin(), piano.end(), [] (auto& k) { return ! k.black; }), 52);
    EXPECT_EQ (piano.front().note, 21);
    // Index 51 is the last of the 52 white keys and 52 the first black one: the list is expected
    // to hold white before black.
    EXPECT_FALSE (piano[51].black);
    EXPECT_TRUE (piano[52].black);

    struct Case { int steps; int baseKey; size_t keys; int first; };
    // The run starts one scale period below the base key, then is shifted to fit 0..127. Base 69
    // gives 69 - 12 = 57, or 69 - 31 = 38 with 31 steps. Base 5 would give -7 and starts at 0;
    // base 127 would start at 115, but 36 keys ending at 127 must start at 92.
    const Case cases[] = { { 12, 69, 36, 57 }, { 12, 5, 36, 0 }, { 31, 69, 72, 38 }, { 12, 127, 36, 92 } };
    for (const auto& c : cases)
    {
        rig.tuning.scale = equalStepsText (c.steps);
        ASSERT_TRUE (parseScaleText (rig.tuning));
        rig.tuning.customLayout = true;
        rig.tuning.baseKey = c.baseKey;
        // The tuning was changed behind the view's back, so the keys are laid out again by hand,
        // after the scale text has been parsed.
        rig.view.layoutKeys();
        const auto& keys = rig.view.getKeys();
        ASSERT_EQ (keys.size(), c.keys) << c.steps;
        EXPECT_EQ (keys.front().note, c.first) << c.steps << " " << c.baseKey;
        EXPECT_EQ (keys.back().note, c.first + (int) c.keys - 1);
        EXPECT_NEAR (keys.back().x + keys.back().width, 1040.0f, 0.01f);
    }
}

TEST (KeyboardView, OffsetBadgeTexts)
{
    struct Case { double cents; const char* text; };
    // A positive offset gets a plus sign and a whole number no decimals; 3.24 is cut to one
    // decimal, while 123.456789 keeps three.
    const Case cases[] = { { 3.24, "+3.2" }, { -12.5, "-12.5" }, { -3.26, "-3.3" }, { 10.0, "+10" }, { 123.456789, "+123.457" } };
    for (const auto& c : cases)
        EXPECT_EQ (KeyboardView::offsetBadgeText (c.cents), c.text) << c.cents;
}

TEST (KeyboardView, PaintsEveryKindOfKeyWithoutAWindow)
{
    KeyboardRig rig;
    rig.tuning.keyOffsets[60] = 3.24;
    rig.tuning.keyOffsets[62] = -12.5;
    rig.view.pickedKey = 64;
    rig.view.caption = "Keys: this track";
    // Set straight on the state with no refreshSounding call, so the snapshot itself must pick up
    // the sounding note.
    rig.state.noteOn (1, 61, 0.8f);
    auto piano = rig.view.createComponentSnapshot (rig.view.getLocalBounds());

    // The sounding black key is painted in the sounding colour.
    const auto at = rig.centreOf (61, 0.3f).toInt();
    EXPECT_EQ (piano.getPixelAt (at.x, at.y), juce::Colour (0xffc9b227));

    rig.tuning.customLayout = true;
    rig.view.layoutKeys();
    auto custom = rig.view.createComponentSnapshot (rig.view.getLocalBounds());
    EXPECT_EQ (custom.getWidth(), 1040);
}

TEST (KeyboardView, RefreshesOnlyWhenWhatSoundsChanges)
{
    KeyboardRig rig;
    // The first answer is ignored: this call only sets the baseline that later calls compare with.
    rig.view.refreshSounding();
    EXPECT_FALSE (rig.view.refreshSounding()) << "nothing changed";

    // A note from elsewhere (MIDI input, the song) lights its key once.
    rig.state.noteOn (3, 60, 0.8f);
    // Channel 3 is not the one the computer keys play on, so notes of other channels must count
    // too. Reporting the change also consumes it, which is why the next call returns false.
    EXPECT_TRUE (rig.view.refreshSounding());
    EXPECT_FALSE (rig.view.refreshSounding());
    rig.state.noteOff (3, 60, 0.0f);
    EXPECT_TRUE (rig.view.refreshSounding());
    EXPECT_FALSE (rig.view.refreshSounding());
}

// The time axis, the ruler and the shared keys, driven through the piano roll (the
// timeline's concrete editor) on a fake host.
#include <gtest/gtest.h>
#include "editors/TrackColours.h"
#include "tests/support/Builders.h"
#include "tests/editors/EditorRig.h"

namespace
{
// Only x matters to these tests: the y of 200 is fixed, well below the ruler that the tests press
// at y 10.
juce::MouseEvent wheelEvent (RollRig& rig, float x, juce::ModifierKeys mods)
{
    return rig.mouse.event ({ x, 200.0f }, mods);
}

// Calls the handler directly, so no real wheel or window on the desktop is needed. The braces zero
// the flags for reversed, smooth and inertial scrolling, leaving just the two deltas to act.
void wheel (RollRig& rig, float x, float dy, juce::ModifierKeys mods, float dx = 0.0f)
{
    juce::MouseWheelDetails details {};
    details.deltaX = dx;
    details.deltaY = dy;
    rig.roll.mouseWheelMove (wheelEvent (rig, x, mods), details);
}
} // namespace

TEST (TimelineView, CtrlWheelZoomsAboutTheBeatUnderTheMouse)
{
    // A delta of 1 multiplies the scale by 1.25 (36 to 45) and -1 divides it by 1.25 (36 to 28.8).
    // The last two cases sit on the limits, 400 and 1.5, and must stay there.
    struct Case { double ppb; double start; float delta; double expectedPpb; };
    const Case cases[] = { { 36, 0, 1.0f, 45 }, { 36, 20, -1.0f, 28.8 }, { 400, 3, 1.0f, 400 }, { 1.5, 0, -1.0f, 1.5 } };
    for (const auto& c : cases)
    {
        RollRig rig;
        rig.roll.pixelsPerBeat = c.ppb;
        // Zooming out about x 400 moves the view left: beat 29.33 lies 336 px into the time area,
        // which is 11.67 beats at 28.8 px, so the start goes from 20 to 17.67. From beat 0 it
        // would need a negative start and the beat could not stay put.
        rig.roll.viewStart = c.start;
        const float x = 400.0f;
        // Read before the wheel turns, because the zoom changes both the scale and the view start
        // that this result depends on.
        const double beatBefore = rig.roll.beatAtX (x);
        wheel (rig, x, c.delta, RollRig::ctrl());
        EXPECT_DOUBLE_EQ (rig.roll.pixelsPerBeat, c.expectedPpb) << c.ppb;
        EXPECT_NEAR (rig.roll.beatAtX (x), beatBefore, 1e-9) << c.ppb;
    }
    // At 400 px per beat nothing moves at all.
    RollRig rig;
    rig.roll.pixelsPerBeat = 400;
    rig.roll.viewStart = 3;
    wheel (rig, 400.0f, 1.0f, RollRig::ctrl());
    EXPECT_DOUBLE_EQ (rig.roll.viewStart, 3.0);
}

TEST (TimelineView, WheelScrollsTimeWithShiftAndRowsWithout)
{
    RollRig rig;
    rig.roll.viewStart = 10;
    wheel (rig, 300, 0.5f, juce::ModifierKeys::shiftModifier);
    // A full wheel unit is 240 px, so 0.5 is 120 px, or 3.33 beats at 36 px per beat, and the
    // start goes from 10 to 6.67. The sideways turn then adds 72 px, two beats.
    EXPECT_NEAR (rig.roll.viewStart, 10 - 0.5 * 240 / 36, 1e-6);
    wheel (rig, 300, 0.0f, {}, -0.3f);   // a sideways wheel scrolls time without Shift
    EXPECT_NEAR (rig.roll.viewStart, 10 - 0.5 * 240 / 36 + 0.3 * 240 / 36, 1e-6);
    // Asks for 24000 px to the left, far more than there is, to show the start stopping at exactly
    // 0.
    wheel (rig, 300, 100.0f, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (rig.roll.viewStart, 0.0);

    const int top = rig.roll.topPitch;
    wheel (rig, 300, -1.0f, {});
    // Without Shift a delta of -1 moves the rows by three semitones and leaves time alone.
    EXPECT_EQ (rig.roll.topPitch, top - 3);
}

TEST (TimelineView, RulerClickSetsThePlayheadAndADragSetsTheLoopAsOneUndoStep)
{
    {
        RollRig rig;
        const float x = (float) rig.roll.xAtBeat (2.3);
        // Four pixels of travel still count as a click, while the five in the next block begin a
        // loop drag. That block also expects no playhead set, so the press alone must not set one.
        rig.mouse.press ({ x, 10 });
        rig.mouse.drag ({ x + 4, 10 });
        rig.mouse.release ({ x + 4, 10 });
        ASSERT_EQ (rig.fake.playheadSets.size(), 1u);
        EXPECT_DOUBLE_EQ (rig.fake.playheadSets[0], 2.25);   // the grid line at or left of the click
        EXPECT_EQ (rig.fake.befores, 0);
        EXPECT_FALSE (rig.song().loop);
    }
    {
        RollRig rig;
        const float x = (float) rig.roll.xAtBeat (2.45);   // nearest whole beat: 2
        rig.mouse.press ({ x, 10 });
        rig.mouse.drag ({ x + 5, 10 });                    // 2.59: beat 3
        EXPECT_TRUE (rig.song().loop);
        EXPECT_DOUBLE_EQ (rig.song().loopStart, 2.0);
        EXPECT_DOUBLE_EQ (rig.song().loopEnd, 3.0);
        rig.mouse.drag ({ (float) rig.roll.xAtBeat (6.4), 10 });
        // The ends are put in order on each drag: the press stays at beat 2, the mouse rounds from
        // 0.8 to 1, and the loop becomes 1 to 2 rather than 2 to 1.
        rig.mouse.drag ({ (float) rig.roll.xAtBeat (0.8), 10 });   // dragged back past the press
        rig.mouse.release ({ (float) rig.roll.xAtBeat (0.8), 10 });
        EXPECT_DOUBLE_EQ (rig.song().loopStart, 1.0);
        EXPECT_DOUBLE_EQ (rig.song().loopEnd, 2.0);
        EXPECT_EQ (rig.fake.befores, 1);
        // Each of the three drags reports a change, but only the first pushes an undo step, so one
        // undo goes back to the song without a loop.
        EXPECT_EQ (rig.fake.afters, 3);
        EXPECT_TRUE (rig.fake.playheadSets.empty());

        rig.fake.undoLast();
        EXPECT_FALSE (rig.song().loop);
    }
}

TEST (TimelineView, BarMenuCommandsAreOneUndoStepEach)
{
    const auto menu = TimelineView::barMenu (2);
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
    // Bars count from 0 in the code and from 1 in the text, so bar 2 reads "Bar 3". That heading
    // has id 0, leaving 1 to 4 for the commands.
    EXPECT_EQ (texts.joinIntoString ("|"), "0 Bar 3|1 Duplicate bar (copy it into the next, all tracks)|"
                                           "2 Insert an empty bar here|3 Delete this bar|4 Loop this bar");
    RollRig rig;
    // The second argument is the menu id less one: 3 is "Loop this bar", id 4, and the 1 used
    // below is "Insert an empty bar here", id 2. Bar 2 covers beats 8 to 12.
    rig.roll.applyBarCommand (2, 3);
    EXPECT_TRUE (rig.song().loop);
    EXPECT_DOUBLE_EQ (rig.song().loopStart, 8.0);
    EXPECT_DOUBLE_EQ (rig.song().loopEnd, 12.0);
    rig.addNote (60, 5, 1);
    rig.roll.applyBarCommand (0, 1);   // an empty bar before the note
    EXPECT_EQ (rig.song().bars, 5);
    EXPECT_DOUBLE_EQ (rig.notes()[0].start, 9.0);
    EXPECT_EQ (rig.fake.befores, 2);
    EXPECT_EQ (rig.fake.transportRefreshes, 2);
}

TEST (TimelineView, DuplicateCopiesPastTheNotesOnGridStepsAndKeepsTheClipboard)
{
    RollRig rig;
    rig.addNote (60, 0.0, 0.5);
    rig.addNote (64, 0.8, 0.5);   // the two span 0..1.3
    // A marker on track 5 that would be lost if duplicating went through the shared clipboard.
    rig.fake.host.clipboard = { { 5, makeNote (40, 0.0, 2.0) } };
    rig.selectAll();
    EXPECT_TRUE (rig.key ('d', RollRig::ctrl()));
    ASSERT_EQ (rig.notes().size(), 4u);
    // The span of 1.3 beats is rounded up to the next quarter-beat step, 1.5, and both notes shift
    // by that amount. The second lands on 2.3, keeping its off-grid place relative to the first.
    EXPECT_DOUBLE_EQ (rig.notes()[2].start, 1.5);
    EXPECT_DOUBLE_EQ (rig.notes()[3].start, 2.3);
    // The copies are appended, so they are notes 2 and 3, and the selection moves from the
    // originals to them.
    EXPECT_EQ (rig.roll.selection, (Selection { { 0, 2 }, { 0, 3 } }));
    ASSERT_EQ (rig.fake.host.clipboard.size(), 1u);
    EXPECT_EQ (rig.fake.host.clipboard[0].track, 5);
    EXPECT_EQ (rig.fake.befores, 1);
}

TEST (TimelineView, CopyPasteAndCutKeepSpacingAndEmptyPastePushesNothing)
{
    RollRig rig;
    EXPECT_TRUE (rig.key ('v', RollRig::ctrl()));   // nothing to paste
    EXPECT_EQ (rig.fake.befores, 0);
    EXPECT_TRUE (rig.roll.selection.empty());

    rig.addNote (60, 2.0, 0.5);
    rig.addNote (67, 3.0, 0.5);
    rig.selectAll();
    EXPECT_TRUE (rig.key ('x', RollRig::ctrl()));
    EXPECT_TRUE (rig.notes().empty());
    ASSERT_EQ (rig.fake.host.clipboard.size(), 2u);
    // Clipboard starts are relative to the earliest note cut: 3.0 less 2.0 is 1.0. Pasting adds
    // the target beat, giving 4.25 and 5.25.
    EXPECT_DOUBLE_EQ (rig.fake.host.clipboard[1].note.start, 1.0);

    rig.fake.playhead = 4.3;   // the mouse is not over the roll: paste at the playhead's grid cell
    EXPECT_TRUE (rig.key ('v', RollRig::ctrl()));
    ASSERT_EQ (rig.notes().size(), 2u);
    EXPECT_DOUBLE_EQ (rig.notes()[0].start, 4.25);
    EXPECT_DOUBLE_EQ (rig.notes()[1].start, 5.25);
    EXPECT_EQ (rig.roll.selection.size(), 2u);
}

TEST (TimelineView, QuantiseSnapsStartsAndLengthsAndSelectsEverythingWhenNothingIs)
{
    RollRig rig;
    rig.addNote (60, 0.125, 0.1);
    rig.addNote (62, 1.1, 0.6);
    EXPECT_TRUE (rig.key ('q'));
    // A start halfway between grid lines goes to the later one. The length of 0.1 would round to
    // nothing, so it is held at one step, 0.25. In the second note 1.1 goes to 1.0 and 0.6 to 0.5.
    EXPECT_DOUBLE_EQ (rig.notes()[0].start, 0.25);
    EXPECT_DOUBLE_EQ (rig.notes()[0].length, 0.25);
    EXPECT_DOUBLE_EQ (rig.notes()[1].start, 1.0);
    EXPECT_DOUBLE_EQ (rig.notes()[1].length, 0.5);
    EXPECT_EQ (rig.roll.selection.size(), 2u);
    EXPECT_EQ (rig.fake.befores, 1);
}

TEST (TimelineView, ArrowKeysMoveTheSelectionOrScrollAndOtherKeysAreSharedOut)
{
    RollRig rig;
    EXPECT_TRUE (rig.key (juce::KeyPress::upKey));   // consumed, nothing to move
    EXPECT_EQ (rig.fake.befores, 0);
    // False leaves the key unconsumed, so JUCE can offer it to other components; the plain Delete
    // at the end of this test is consumed.
    EXPECT_FALSE (rig.key (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (rig.key ('k', RollRig::ctrl()));

    EXPECT_TRUE (rig.key (juce::KeyPress::rightKey));   // empty selection: a bar on
    EXPECT_DOUBLE_EQ (rig.roll.viewStart, 4.0);
    EXPECT_TRUE (rig.key (juce::KeyPress::homeKey));
    EXPECT_DOUBLE_EQ (rig.roll.viewStart, 0.0);

    rig.addNote (60, 1.0, 1.0);
    rig.selectAll();
    // Shift makes the up arrow move an octave, 60 to 72, while the plain left arrow moves one grid
    // step, 1.0 to 0.75.
    EXPECT_TRUE (rig.key (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (rig.key (juce::KeyPress::leftKey));
    EXPECT_EQ (rig.notes()[0].pitch, 72);
    EXPECT_DOUBLE_EQ (rig.notes()[0].start, 0.75);
    // Three presses bring the note from 0.75 to 0; the other five must not take it negative.
    for (int i = 0; i < 8; ++i)
        rig.key (juce::KeyPress::leftKey);
    EXPECT_DOUBLE_EQ (rig.notes()[0].start, 0.0);   // held at beat 0

    EXPECT_TRUE (rig.key ('E'));
    EXPECT_EQ (rig.fake.host.tool, 3);
    EXPECT_TRUE (rig.key ('4'));
    // Digit keys pass on a grid index counted from 0, so '4' reports 3.
    EXPECT_EQ (rig.fake.gridChoices, std::vector<int> { 3 });
    // With the callback empty the tool key is declined instead of calling through it.
    rig.fake.host.setTool = nullptr;
    EXPECT_FALSE (rig.key ('s'));

    EXPECT_TRUE (rig.key (juce::KeyPress::deleteKey));
    EXPECT_TRUE (rig.notes().empty());
}

TEST (TimelineView, EndShowsTheSongsLastBars)
{
    RollRig rig;
    rig.roll.setSize (64 + 640, 400);
    rig.roll.pixelsPerBeat = 40;
    EXPECT_TRUE (rig.key (juce::KeyPress::endKey));
    // 640 px at 40 px per beat show 16 beats, and the song is 16 beats long. Its end is placed at
    // 90% of the view, so the start is 16 - 14.4 = 1.6.
    EXPECT_NEAR (rig.roll.viewStart, 16 - 0.9 * 16, 1e-9);
}

TEST (TimelineView, ScrollBarCoversTheSongAndOneBarMore)
{
    RollRig rig;
    rig.roll.resized();
    // 4 bars of 4 plus one bar: 20 beats; 736 px at 36 px per beat show 20.4 of them.
    rig.roll.pixelsPerBeat = 10;
    // Carries the new scale into the bar's range. At 10 px per beat the view shows 73.6 beats,
    // more than the 20 of song plus spare bar, so the limit grows to match; at 100 px only 7.36
    // show and the limit is 20.
    rig.roll.refreshView();
    juce::ScrollBar* bar = nullptr;
    // The bar is found among the child components by its type; the assertion after the loop stops
    // the test before a null pointer is used.
    for (auto* child : rig.roll.getChildren())
        if (auto* s = dynamic_cast<juce::ScrollBar*> (child))
            bar = s;
    ASSERT_NE (bar, nullptr);
    EXPECT_NEAR (bar->getMaximumRangeLimit(), 73.6, 1e-9);   // the view shows more than the song
    rig.roll.pixelsPerBeat = 100;
    rig.roll.refreshView();
    EXPECT_NEAR (bar->getMaximumRangeLimit(), 20.0, 1e-9);
    EXPECT_NEAR (bar->getCurrentRangeSize(), 7.36, 1e-9);
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (64, 388, 736, 12));
}

TEST (TimelineView, AutoScrollFollowsADragPastTheRightEdge)
{
    RollRig rig;
    rig.addNote (60, 1.0, 1.0);
    rig.mouse.press (rig.roll.pointAt (60, 1.2));
    // The view is 800 px wide, so the band starts at 776. One drag event makes one scroll of a
    // fifth of the depth into it: 23 px gives 4.6 px, or 0.128 beats.
    rig.mouse.drag ({ 799.0f, rig.roll.pointAt (60, 1.2).y });
    // 23 px into the 24 px edge band: 4.6 px of scrolling.
    EXPECT_NEAR (rig.roll.viewStart, 4.6 / 36, 1e-6);
    rig.mouse.release ({ 799.0f, rig.roll.pointAt (60, 1.2).y });
}

TEST (TimelineView, TrackColoursWrapBothWays)
{
    // Negative indexes need care because the C++ remainder keeps the sign: -1 % n is -1, not the
    // last entry.
    EXPECT_EQ (trackColour (-1).getARGB(), 0xffe05a8au);
    EXPECT_EQ (trackColour (17).getARGB(), 0xffe8833au);
    EXPECT_EQ (trackColour (0).getARGB(), 0xff59c3ffu);
}

TEST (TimelineView, PlacedClipsAndBlocksLengthenTheSong)
{
    // With the clip starting at beat 4, 40 beats end at 44, which is 11 bars, and 20 beats end at
    // 24, which is 6. A stretched clip whose own tempo is 0 is measured at the song's tempo, like
    // an unstretched one.
    struct Case { bool stretch; double sourceBpm; double seconds; int bars; };
    // 120 bpm song: 20 s are 40 beats (10 bars); at its own 60 bpm the clip spans 20 beats.
    const Case cases[] = { { false, 0.0, 20.0, 11 }, { true, 60.0, 20.0, 6 }, { true, 0.0, 20.0, 11 } };
    for (const auto& c : cases)
    {
        RollRig rig;
        AudioClip clip;
        clip.start = 4.0;
        clip.length = c.seconds;
        clip.stretch = c.stretch;
        clip.sourceBpm = c.sourceBpm;
        EXPECT_EQ (rig.roll.appendAudioClip (3, clip), 0);
        EXPECT_EQ (rig.song().bars, c.bars) << c.sourceBpm;
        EXPECT_EQ (rig.fake.afters, 1);
    }
    RollRig rig;
    rig.song().patterns.push_back ({ 4, "P", 8.0 });
    // The 8-beat pattern placed at 30 ends at 38, and 9.5 bars round up to 10. Both calls return
    // the new block's index on its track.
    EXPECT_EQ (rig.roll.addPatternBlock (1, 4, 30.0), 0);
    // The negative start is held at 0, and a block ending there leaves the longer song at 10 bars.
    EXPECT_EQ (rig.roll.addPatternBlock (1, 99, -3.0), 1);   // no such pattern: its end is its start
    EXPECT_EQ (rig.song().bars, 10);
    EXPECT_DOUBLE_EQ (rig.song().blocks[1][1].start, 0.0);
}

TEST (TimelineView, FollowingThePlayheadScrollsOnlyNearTheEdges)
{
    RollRig rig;   // 736 px of time at 36 px per beat: 20.44 beats
    const double visible = rig.roll.visibleBeats();
    rig.roll.keepBeatVisible (0.85 * visible);
    EXPECT_EQ (rig.roll.viewStart, 0.0);
    rig.roll.keepBeatVisible (0.95 * visible);
    // A beat beyond the right edge zone is brought to a tenth of the way into the view: 0.95 less
    // 0.85 of the visible span. For beat 0.5 the same rule would give a negative start, so it is
    // held at 0.
    EXPECT_NEAR (rig.roll.viewStart, 0.85 * visible, 1e-9);
    rig.roll.keepBeatVisible (0.5);
    EXPECT_EQ (rig.roll.viewStart, 0.0);
    rig.roll.viewStart = 12;
    rig.roll.scrollToStart();
    EXPECT_EQ (rig.roll.viewStart, 0.0);
}

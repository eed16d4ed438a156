// Mouse editing in the piano roll, on a fake host that counts before-edit and after-edit.
#include <gtest/gtest.h>
#include "engine/synth/DrumSound.h"
#include "tests/support/Builders.h"
#include "tests/editors/EditorRig.h"

namespace
{
const auto left = juce::ModifierKeys::leftButtonModifier;
const auto right = juce::ModifierKeys::rightButtonModifier;

// Adds keyboard flags to a mouse button. The raw flags are bits, so combining them keeps both.
juce::ModifierKeys with (juce::ModifierKeys button, int flags) { return juce::ModifierKeys (button.getRawFlags() | flags); }
} // namespace

TEST (PianoRoll, AClickOnEmptySpaceDrawsANoteOfTheNextLengthAndResizingSetsIt)
{
    RollRig rig;
    // On the grid of 0.25, beat 1.1 lies in the cell from 1.0 to 1.25, so the note starts at 1.0.
    rig.mouse.click (rig.roll.pointAt (60, 1.1));
    ASSERT_EQ (rig.notes().size(), 1u);
    EXPECT_EQ (rig.notes()[0].pitch, 60);
    EXPECT_DOUBLE_EQ (rig.notes()[0].start, 1.0);   // the grid cell under the click
    // A new rig starts with a next length of 0.25 beats; the resize further down replaces it.
    EXPECT_DOUBLE_EQ (rig.notes()[0].length, 0.25);
    EXPECT_FLOAT_EQ (rig.notes()[0].velocity, 0.8f);
    EXPECT_EQ (rig.fake.befores, 1);
    EXPECT_TRUE (rig.fake.auditionsBalanced());
    EXPECT_EQ (std::get<1> (rig.fake.auditions.front()), 60);

    // Drag the right edge of a one-beat note to the cell after 1.3: it ends at 1.5.
    rig.addNote (64, 0.0, 1.0);
    // Two pixels inside the end of the note is close enough to count as its right edge. The hover
    // zone is checked before the press, as it tells the user what a press there will do.
    const auto edge = juce::Point<float> ((float) rig.roll.xAtBeat (1.0) - 2.0f, rig.roll.pointAt (64, 0).y);
    rig.roll.mouseMove (rig.mouse.event (edge, {}));
    EXPECT_EQ (rig.roll.getHoverZone(), PianoRoll::rightEdge);
    rig.mouse.press (edge);
    rig.mouse.drag ({ (float) rig.roll.xAtBeat (1.3), edge.y });
    rig.mouse.drag ({ (float) rig.roll.xAtBeat (1.4), edge.y });
    rig.mouse.release ({ (float) rig.roll.xAtBeat (1.4), edge.y });
    EXPECT_DOUBLE_EQ (rig.notes()[1].length, 1.5);
    EXPECT_DOUBLE_EQ (rig.fake.host.nextNoteLength, 1.5);
    // The first step was the drawn note, and addNote counts none, so the two drag events and the
    // release together add exactly one.
    EXPECT_EQ (rig.fake.befores, 2);   // one undo step for the whole drag

    // The new note takes the 1.5 beats that the resize left as the next length.
    rig.mouse.click (rig.roll.pointAt (70, 4.0));
    EXPECT_DOUBLE_EQ (rig.notes().back().length, 1.5);
    EXPECT_TRUE (rig.fake.auditionsBalanced());
}

TEST (PianoRoll, DrawingByDragStretchesAGridNoteToTheMouseAndAltDrawsFreely)
{
    {
        RollRig rig;
        // Beat 2.05 snaps down to a start of 2.0. The mouse ends at 3.6, in the cell from 3.5 to
        // 3.75, so the note reaches to 3.75 and is 1.75 long.
        rig.mouse.press (rig.roll.pointAt (62, 2.05));
        rig.mouse.drag (rig.roll.pointAt (62, 3.3));
        rig.mouse.drag (rig.roll.pointAt (62, 3.6));
        rig.mouse.release (rig.roll.pointAt (62, 3.6));
        ASSERT_EQ (rig.notes().size(), 1u);
        EXPECT_DOUBLE_EQ (rig.notes()[0].start, 2.0);
        EXPECT_DOUBLE_EQ (rig.notes()[0].length, 1.75);   // up to the line that closes the cell under the mouse
        EXPECT_EQ (rig.fake.befores, 1);
        EXPECT_TRUE (rig.fake.auditionsBalanced());
    }
    {
        RollRig rig;
        const auto start = rig.roll.pointAt (62, 2.05);
        // With Alt neither end is snapped, so both are compared with the exact beats under the
        // mouse, within a small rounding tolerance.
        rig.mouse.press (start, with (left, juce::ModifierKeys::altModifier));
        rig.mouse.drag ({ start.x + 30.0f, start.y });
        rig.mouse.release ({ start.x + 30.0f, start.y });
        ASSERT_EQ (rig.notes().size(), 1u);
        EXPECT_NEAR (rig.notes()[0].start, rig.roll.beatAtX (start.x), 1e-9);
        EXPECT_NEAR (rig.notes()[0].start + rig.notes()[0].length, rig.roll.beatAtX (start.x + 30.0f), 1e-9);
    }
}

TEST (PianoRoll, BoxSelectsWithShiftOrTheSelectToolAndAClickThereClears)
{
    RollRig rig;
    rig.addNote (60, 1.0, 1.0);
    rig.addNote (62, 2.0, 1.0);
    rig.addNote (72, 2.0, 1.0);
    // Tool 1 is the select tool, with which a plain left drag draws a box and needs no Shift.
    rig.fake.host.tool = 1;
    // The box spans pitches 59 to 63 and beats 0.5 to 2.5. The note at 62 runs from 2.0 to 3.0 and
    // is selected although only half of it is inside; the one at 72 overlaps in time but not in
    // pitch.
    rig.mouse.press (rig.roll.pointAt (63, 0.5));
    rig.mouse.drag (rig.roll.pointAt (59, 2.5));
    EXPECT_EQ (rig.roll.getDragMode(), PianoRoll::boxSelect);
    rig.mouse.release (rig.roll.pointAt (59, 2.5));
    EXPECT_EQ (rig.roll.selection, (Selection { { 0, 0 }, { 0, 1 } }));
    // Selecting changes no notes, so it must not create an undo step.
    EXPECT_EQ (rig.fake.befores, 0);

    rig.mouse.click (rig.roll.pointAt (80, 6.0));
    EXPECT_TRUE (rig.roll.selection.empty());
    EXPECT_EQ (rig.notes().size(), 3u);   // the select tool draws nothing
}

TEST (PianoRoll, ARightDragErasesEveryNoteItCrossesAsOneUndoStep)
{
    RollRig rig;
    for (int i = 0; i < 4; ++i)
        rig.addNote (60, i * 1.0, 0.5);
    rig.addNote (72, 1.0, 0.5);
    rig.mouse.press (rig.roll.pointAt (60, 0.1), right);
    // The reported positions jump from beat 0.1 to 1.6 to 3.2. The notes at 1.0 to 1.5 and 2.0 to
    // 2.5 are never under any of them, so the erasing has to cover the path between two events and
    // not just their positions.
    rig.mouse.drag (rig.roll.pointAt (60, 1.6));
    rig.mouse.drag (rig.roll.pointAt (60, 3.2));   // a quick stroke over the notes at 2 and 3
    rig.mouse.release (rig.roll.pointAt (60, 3.2));
    ASSERT_EQ (rig.notes().size(), 1u);
    EXPECT_EQ (rig.notes()[0].pitch, 72);
    EXPECT_EQ (rig.fake.befores, 1);
    // A single undo brings back all four erased notes, which shows that the state was saved before
    // the first of them went.
    rig.fake.undoLast();
    EXPECT_EQ (rig.notes().size(), 5u);

    // Shift + right-click erases at once; the erase tool does it with the left button.
    RollRig other;
    other.addNote (60, 0.0, 1.0);
    other.addNote (62, 0.0, 1.0);
    other.mouse.click (other.roll.pointAt (60, 0.2), with (right, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (other.notes().size(), 1u);
    // Tool 3 is the erase tool.
    other.fake.host.tool = 3;
    other.mouse.click (other.roll.pointAt (62, 0.2));
    EXPECT_TRUE (other.notes().empty());
    // Two separate clicks make two undo steps, unlike the notes of one stroke.
    EXPECT_EQ (other.fake.befores, 2);
}

TEST (PianoRoll, MovingHoldsPitchesInRangeAndStartsAtZero)
{
    RollRig rig;
    rig.roll.topPitch = 127;
    rig.addNote (100, 1.0, 1.0);
    rig.addNote (125, 3.0, 1.0);
    rig.selectAll();
    const auto from = rig.roll.pointAt (100, 1.3);
    rig.mouse.press (from);
    EXPECT_EQ (rig.roll.getDragMode(), PianoRoll::move);
    // The target is five rows up and at the left end of the grid.
    const juce::Point<float> to (rig.roll.headerWidth(), from.y - 5 * rig.roll.rowHeight);
    rig.mouse.drag (to);
    rig.mouse.release (to);
    // Each note is limited on its own, so the chord's shape can change at the border: 100 + 5 is
    // 105, but 125 + 5 would be 130 and stops at 127.
    EXPECT_EQ (rig.notes()[0].pitch, 105);
    EXPECT_EQ (rig.notes()[1].pitch, 127);
    // The mouse went 1.36 beats left: 1.25 on the grid; the first note stops at beat 0.
    EXPECT_DOUBLE_EQ (rig.notes()[0].start, 0.0);
    // This note moves the full 1.25 beats from 3.0 to 1.75, while the other would reach -0.25 and
    // is held at 0. The gap between them shrinks from 2 beats to 1.75.
    EXPECT_DOUBLE_EQ (rig.notes()[1].start, 1.75);
    EXPECT_EQ (rig.fake.befores, 1);
    // The pressed note was heard at each pitch it passed, and silenced at the end.
    EXPECT_TRUE (rig.fake.auditionsBalanced());
    EXPECT_EQ (std::get<1> (rig.fake.auditions.back()), 105);

    // The undo step holds the notes as they were before the drag.
    rig.fake.undoLast();
    EXPECT_EQ (rig.notes()[0].pitch, 100);
    EXPECT_DOUBLE_EQ (rig.notes()[1].start, 3.0);
}

TEST (PianoRoll, DraggingTheTopStripChangesTheVelocityOfEverySelectedNote)
{
    RollRig rig;
    rig.addNote (60, 1.0, 1.0, 0.3f);
    rig.addNote (64, 1.0, 1.0, 0.9f);
    rig.selectAll();
    // One pixel below the top of the note lies in the strip where a press starts a velocity drag
    // instead of a move.
    const auto strip = juce::Point<float> (rig.roll.pointAt (60, 1.3).x, rig.roll.noteBounds (rig.notes()[0]).getY() + 1.0f);
    rig.mouse.press (strip);
    EXPECT_EQ (rig.roll.getDragMode(), PianoRoll::velocity);
    // Sixty pixels up add 0.5 to each selected note: 0.3 becomes 0.8, and 0.9 would become 1.4 and
    // stops at 1.0.
    rig.mouse.drag (strip.translated (0, -60));
    EXPECT_FLOAT_EQ (rig.notes()[0].velocity, 0.8f);
    EXPECT_FLOAT_EQ (rig.notes()[1].velocity, 1.0f);
    // This goes far enough down to pass the lower limit, which is 0.01 and not zero.
    rig.mouse.drag (strip.translated (0, 300));
    rig.mouse.release (strip.translated (0, 300));
    EXPECT_FLOAT_EQ (rig.notes()[0].velocity, 0.01f);
    EXPECT_EQ (rig.fake.befores, 1);
    EXPECT_TRUE (rig.fake.auditions.empty());   // a velocity drag is not heard
}

TEST (PianoRoll, ResizingNeverShortensANoteBelowTheGridOrItsOwnLength)
{
    RollRig rig;
    rig.roll.pixelsPerBeat = 200;
    rig.addNote (60, 1.0, 1.0);     // pressed
    rig.addNote (62, 1.0, 0.125);   // shorter than the grid
    rig.addNote (64, 1.0, 0.5);
    rig.selectAll();
    const auto r = rig.roll.noteBounds (rig.notes()[0]);
    const juce::Point<float> edge (r.getRight() - 1.0f, r.getCentreY());
    rig.mouse.press (edge);
    ASSERT_EQ (rig.roll.getDragMode(), PianoRoll::resize);
    // The mouse goes to a beat before the notes even start, so the shortening hits the limit for
    // all three. That limit is the grid step, or the note's own length if it is shorter already:
    // 1.0 and 0.5 end at 0.25, while 0.125 stays as it is.
    rig.mouse.drag ({ (float) rig.roll.xAtBeat (0.2), edge.y });
    rig.mouse.release ({ (float) rig.roll.xAtBeat (0.2), edge.y });
    EXPECT_DOUBLE_EQ (rig.notes()[0].length, 0.25);
    EXPECT_DOUBLE_EQ (rig.notes()[1].length, 0.125);
    EXPECT_DOUBLE_EQ (rig.notes()[2].length, 0.25);
    // The next length follows the pressed note, not the others that were resized with it.
    EXPECT_DOUBLE_EQ (rig.fake.host.nextNoteLength, 0.25);
}

TEST (PianoRoll, AnOpenPatternIsEditedInPlaceAndGrowsInWholeBars)
{
    RollRig rig;
    Pattern pattern;
    pattern.id = 7;
    pattern.length = 4.0;
    pattern.notes.push_back (makeNote (60, 3.0, 0.5));
    rig.song().patterns.push_back (pattern);
    rig.fake.host.openPatternId = 7;
    rig.fake.track = 2;
    // The press holds the note 0.1 beats after its start and the mouse moves two beats, so the
    // note goes from 3.0 to 5.0.
    rig.mouse.press (rig.roll.pointAt (60, 3.1));
    rig.mouse.drag (rig.roll.pointAt (60, 5.1));
    rig.mouse.release (rig.roll.pointAt (60, 5.1));
    const auto& p = rig.song().patterns[0];
    EXPECT_DOUBLE_EQ (p.notes[0].start, 5.0);
    // The note now ends at 5.5, past the old length of 4, so the pattern grows to the next
    // multiple of four beats, 8.
    EXPECT_DOUBLE_EQ (p.length, 8.0);
    EXPECT_EQ (rig.song().bars, 4);
    // The edit went to the pattern alone: the song keeps its bar count and the track's own note
    // list stays empty.
    EXPECT_TRUE (rig.song().notes[2].empty());

    // The ruler loops inside the pattern; an id that names no pattern edits the track.
    rig.roll.setLoop (6.0, 1.0);
    // The loop was set with its end before its start; it must come back in order, from 1 to 6, and
    // leave the loop of the song off.
    double s = 0, e = 0;
    EXPECT_TRUE (rig.roll.getLoop (s, e));
    EXPECT_DOUBLE_EQ (s, 1.0);
    EXPECT_DOUBLE_EQ (e, 6.0);
    EXPECT_FALSE (rig.song().loop);
    rig.fake.host.openPatternId = 99;
    rig.mouse.click (rig.roll.pointAt (70, 0.1));
    EXPECT_EQ (rig.song().notes[2].size(), 1u);
}

TEST (PianoRoll, TheChordToolDrawsEveryNoteOfTheChordSelectedAsOneStep)
{
    RollRig rig;
    rig.fake.host.chordType = 1;   // major
    // The clicked pitch is the root, and a major chord adds 4 and 7 semitones: 60, 64 and 67.
    rig.mouse.click (rig.roll.pointAt (60, 0.1));
    ASSERT_EQ (rig.notes().size(), 3u);
    EXPECT_EQ (rig.notes()[1].pitch, 64);
    EXPECT_EQ (rig.notes()[2].pitch, 67);
    EXPECT_EQ (rig.roll.selection.size(), 3u);
    EXPECT_EQ (rig.fake.befores, 1);
    rig.fake.undoLast();
    EXPECT_TRUE (rig.notes().empty());

    // The chord type is still major here, so it is the drum track that makes the click draw a
    // single note.
    rig.fake.drums = true;   // no chords on a drum track
    rig.mouse.click (rig.roll.pointAt (60, 0.1));
    EXPECT_EQ (rig.notes().size(), 1u);
}

TEST (PianoRoll, CtrlPMakesAPatternOfTheSelectionAndOpensIt)
{
    RollRig rig;
    rig.fake.track = 3;
    rig.addNote (60, 4.5, 1.0);
    rig.addNote (64, 5.0, 1.0);
    // The return value says whether the key was used; false leaves it for others to handle.
    EXPECT_FALSE (rig.key ('p', RollRig::ctrl()));   // nothing selected: not consumed
    rig.selectAll();
    EXPECT_TRUE (rig.key ('p', RollRig::ctrl()));
    ASSERT_EQ (rig.song().patterns.size(), 1u);
    const int id = rig.song().patterns[0].id;
    // The host is told the id of the new pattern together with the track it was made from.
    EXPECT_EQ (rig.fake.openedPatterns, (std::vector<std::pair<int, int>> { { id, 3 } }));
    EXPECT_EQ (rig.fake.patternListRefreshes, 1);
    EXPECT_TRUE (rig.roll.selection.empty());
    EXPECT_EQ (rig.roll.editedNotes().size(), 2u);   // the roll now shows the open pattern

    // Notes are selected again, so the refusal comes from the open pattern and not from an empty
    // selection.
    rig.selectAll();
    EXPECT_FALSE (rig.key ('p', RollRig::ctrl()));   // a pattern is open
    EXPECT_EQ (rig.song().patterns.size(), 1u);
}

TEST (PianoRoll, KeyColumnPlaysItsRowAndDrumTracksNameTheirPieces)
{
    RollRig rig;
    // An x of 10 lies in the key column. A click is a press and a release, so the row's pitch is
    // switched on and then off, each entry holding the track, the pitch and the state.
    rig.mouse.click ({ 10.0f, rig.roll.pointAt (60, 0).y });
    EXPECT_EQ (rig.fake.auditions, (std::vector<std::tuple<int, int, bool>> { { 0, 60, true }, { 0, 60, false } }));
    EXPECT_EQ (rig.roll.rowLabel (60), "C4");
    // The octave number is the pitch divided by 12, less one: 60 gives 4 and 0 gives -1.
    EXPECT_EQ (rig.roll.rowLabel (0), "C-1");
    EXPECT_EQ (rig.roll.rowLabel (61), "C#4");
    EXPECT_EQ (rig.roll.headerWidth(), 64.0f);

    rig.fake.tuning.customLayout = true;   // the tuning's own degrees name the rows
    EXPECT_EQ (rig.roll.rowLabel (69), degreeLabelOfKey (rig.fake.tuning, 69));
    EXPECT_EQ (rig.roll.rowLabel (70), degreeLabelOfKey (rig.fake.tuning, 70));

    rig.fake.drums = true;
    // Drum tracks get a wider key column than the 64 pixels of other tracks.
    EXPECT_EQ (rig.roll.headerWidth(), 104.0f);
    EXPECT_EQ (rig.roll.rowLabel (38), drumKeyName (38));
    // The drum flag is still set, but without the host's callback the roll has to treat the track
    // as an ordinary one and not call an empty function.
    rig.fake.host.isDrumTrack = nullptr;
    EXPECT_EQ (rig.roll.headerWidth(), 64.0f);
}

TEST (PianoRoll, RowZoomStopsAtItsLimitsAndKeepsTheMiddlePitch)
{
    RollRig rig;
    rig.roll.topPitch = 80;
    // The rows share 368 pixels, and the count is rounded down. The middle pitch is worked out
    // from it before the zoom, and the new top pitch must put that same pitch half the new row
    // count below it.
    const int rows = (int) ((400 - 32) / rig.roll.rowHeight);
    const int middle = 80 - rows / 2;
    rig.roll.zoomRows (1.5f);
    const int rowsAfter = (int) ((400 - 32) / rig.roll.rowHeight);
    EXPECT_EQ (rig.roll.topPitch, middle + rowsAfter / 2);
    // The repeats go far beyond what is needed, so the row height has to stop at 40 pixels one way
    // and at 7 the other.
    for (int i = 0; i < 20; ++i)
        rig.roll.zoomRows (1.5f);
    EXPECT_FLOAT_EQ (rig.roll.rowHeight, 40.0f);
    for (int i = 0; i < 40; ++i)
        rig.roll.zoomRows (0.5f);
    EXPECT_FLOAT_EQ (rig.roll.rowHeight, 7.0f);

    for (int i = 0; i < 60; ++i)
        rig.roll.scrollVertically (1.0f);
    EXPECT_EQ (rig.roll.topPitch, 127);
    for (int i = 0; i < 60; ++i)
        rig.roll.scrollVertically (-1.0f);
    // At 7 pixels a row, 368 / 7 gives 52 whole rows, so the top pitch stops at 51 with pitch 0 in
    // the last row.
    EXPECT_EQ (rig.roll.topPitch, (int) ((400 - 32) / 7.0f) - 1);   // the lowest row stays at the bottom
}

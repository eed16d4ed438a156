// The piano roll's note menu and its chord operations.
#include <gtest/gtest.h>
#include <map>
#include <set>
#include "tests/editors/EditorRig.h"
#include "tests/support/Builders.h"
#include "tests/support/ScreenInputLock.h"

namespace
{
// The menu as lines of "id text" (submenus indented), disabled items marked with "-".
juce::String describe (const juce::PopupMenu& menu, const juce::String& indent = {})
{
    // Submenus are handled by recursion with two more spaces of indent. Headings and items that
    // open a submenu appear with id 0 in the expected text, since they have no result of their
    // own.
    juce::String text;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            text << indent << "---\n";
        else
        {
            text << indent << item.itemID << (item.isEnabled ? " " : " -") << item.text << "\n";
            if (item.subMenu != nullptr)
                text << describe (*item.subMenu, indent + "  ");
        }
    }
    return text;
}

struct Triad
{
    RollRig rig;
    explicit Triad (double start = 0.0, double length = 1.0)
    {
        // The pitches go in out of order, so the list order (64, 60, 67) differs from the pitch
        // order. A chord operation that took its order from the list would give wrong results in
        // the tests below.
        for (int pitch : { 64, 60, 67 })
            rig.addNote (pitch, start, length);
        rig.selectAll();
    }
    // (pitch, start, length) of every edited note, in list order.
    std::vector<std::tuple<int, double, double>> notes()
    {
        std::vector<std::tuple<int, double, double>> out;
        for (const auto& n : rig.notes())
            out.emplace_back (n.pitch, n.start, n.length);
        return out;
    }
    std::vector<int> pitches()
    {
        std::vector<int> out;
        for (const auto& n : rig.notes())
            out.push_back (n.pitch);
        return out;
    }
};
} // namespace

TEST (PianoRollNoteMenu, ItemsOnANoteAndOnEmptySpace)
{
    RollRig rig;
    rig.addNote (60, 0, 1);
    rig.addNote (64, 0, 1);
    rig.selectAll();
    // The ids carry their argument: 100 plus the semitones up, 200 plus the semitones down, 300
    // plus the velocity in percent. So 107 is a fifth up, 212 an octave down and 325 a velocity of
    // 25%. Paste is listed but disabled here, as nothing has been copied yet.
    EXPECT_EQ (describe (rig.roll.noteMenu (0)),
               "0 2 notes\n10 Copy  (Ctrl + C)\n11 Cut  (Ctrl + X)\n12 Duplicate after itself  (Ctrl + D)\n"
               "13 -Paste here  (Ctrl + V)\n---\n"
               "0 Move up\n  101 +1\n  105 +5\n  106 +6\n  107 +7  (a fifth)\n  112 +12  (an octave)\n"
               "0 Move down\n  201 -1\n  205 -5\n  206 -6\n  207 -7  (a fifth)\n  212 -12  (an octave)\n"
               "0 Velocity\n  325 25%\n  350 50%\n  375 75%\n  400 100%\n"
               "601 Make them slide notes\n"
               "0 Strum the chords\n  401 Up, a little (1/64 a note)\n  402 Up (1/32 a note)\n  403 Up, slowly (1/16 a note)\n"
               "  411 Down, a little\n  412 Down\n  413 Down, slowly\n"
               "0 Arpeggiate the chords (a grid step a note)\n  501 Up\n  502 Down\n  503 Up and down\n  504 Random\n"
               "---\n14 Make a pattern of them  (Ctrl + P)\n1 Delete  (Shift + right-click)\n");

    // With a note on the clipboard, Paste becomes enabled. The index -1 asks for the menu of empty
    // space, which leaves out every item that needs a note.
    rig.fake.host.clipboard = { { 0, makeNote (60, 0, 1) } };
    EXPECT_EQ (describe (rig.roll.noteMenu (-1)), "13 Paste here  (Ctrl + V)\n15 Select all  (Ctrl + A)\n");

    for (auto& n : rig.notes())
        n.slide = true;
    // A pattern is now open, so the menu must not offer to make another one from the selection.
    rig.song().patterns.push_back ({ 3, "P", 4.0 });
    rig.fake.host.openPatternId = 3;
    rig.addNote (60, 0, 1);
    rig.roll.selection = { { 0, 0 } };
    const auto text = describe (rig.roll.noteMenu (0));
    EXPECT_TRUE (text.startsWith ("0 1 note\n"));
    EXPECT_FALSE (text.contains ("Make a pattern"));
}

TEST (PianoRollNoteMenu, ARightClickSelectsTheNoteAndShowsTheMenuAsynchronously)
{
    ScreenInputLock screen;   // its windows go on the screen and take the focus
    RollRig rig;
    rig.addNote (60, 0, 1);
    rig.addNote (64, 2, 1);
    // Another note is selected beforehand, so the test shows that the right-click replaces the
    // selection rather than adding to it.
    rig.roll.selection = { { 0, 0 } };
    rig.mouse.click (rig.roll.pointAt (64, 2.2), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rig.roll.selection, (Selection { { 0, 1 } }));
    EXPECT_EQ (rig.fake.befores, 0);
    // The menu is up without blocking; dismissed, it does nothing.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    // The loop runs once so that the menu can process its messages, and again after the dismissal,
    // because the modal component goes away through messages too. Counting straight after the
    // dismissal could still find it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (rig.notes().size(), 2u);
    EXPECT_EQ (rig.fake.befores, 0);
}

TEST (PianoRollNoteMenu, MenuResultsActOnTheSelection)
{
    RollRig rig;
    rig.addNote (60, 0, 1, 0.5f);
    rig.addNote (64, 0, 1, 0.5f);
    rig.notes()[0].slide = true;
    rig.selectAll();
    // Up 7 and then down 12 makes five semitones down in all: 60 ends at 55 and 64 at 59.
    rig.roll.applyNoteMenuResult (107, 0);
    rig.roll.applyNoteMenuResult (212, 0);
    EXPECT_EQ (rig.notes()[0].pitch, 55);
    EXPECT_EQ (rig.notes()[1].pitch, 59);
    rig.roll.applyNoteMenuResult (325, 0);
    EXPECT_FLOAT_EQ (rig.notes()[1].velocity, 0.25f);
    rig.roll.applyNoteMenuResult (400, 0);
    EXPECT_FLOAT_EQ (rig.notes()[0].velocity, 1.0f);
    rig.roll.applyNoteMenuResult (601, 0);   // one slide, one plain: both slide
    EXPECT_TRUE (rig.notes()[0].slide && rig.notes()[1].slide);
    // Now that both notes slide, the same result turns them all plain again.
    rig.roll.applyNoteMenuResult (601, 0);
    EXPECT_FALSE (rig.notes()[0].slide || rig.notes()[1].slide);
    // Each of the six results applied so far is an undo step of its own, however many notes it
    // changed.
    EXPECT_EQ (rig.fake.befores, 6);

    rig.roll.applyNoteMenuResult (10, 0);
    // With the selection emptied after the copy, the two notes selected after the paste can only
    // be the pasted ones. They are appended behind the originals, the first of them at the beat
    // given as the second argument.
    rig.roll.selection.clear();
    rig.roll.applyNoteMenuResult (13, 6.0);   // paste here
    ASSERT_EQ (rig.notes().size(), 4u);
    EXPECT_DOUBLE_EQ (rig.notes()[2].start, 6.0);
    EXPECT_EQ (rig.roll.selection.size(), 2u);
    // The pasted pair is still selected, so Delete removes just those two and the originals
    // remain.
    rig.roll.applyNoteMenuResult (1, 0);
    EXPECT_EQ (rig.notes().size(), 2u);
    rig.roll.applyNoteMenuResult (15, 0);
    EXPECT_EQ (rig.roll.selection.size(), 2u);
}

TEST (PianoRollNoteMenu, StrumKeepsEndsAndTheLowestNoteFirstWhenUp)
{
    struct Case { int result; double s60, s64, s67; };
    // Each row gives the expected starts of pitches 60, 64 and 67. A strum delays each further
    // note by one step: 402 uses a 1/32 note, which is 0.125 beats, so going up the starts are 0,
    // 0.125 and 0.25. The 41x results run from the top pitch down, which reverses the delays.
    const Case cases[] = { { 402, 0.0, 0.125, 0.25 }, { 412, 0.25, 0.125, 0.0 }, { 401, 0.0, 0.0625, 0.125 }, { 413, 0.5, 0.25, 0.0 } };
    for (const auto& c : cases)
    {
        Triad triad;
        triad.rig.roll.applyNoteMenuResult (c.result, 0);
        // The lookup by pitch frees the checks from the list order, which is not the pitch order.
        std::map<int, Note> byPitch;
        for (const auto& n : triad.rig.notes())
            byPitch[n.pitch] = n;
        EXPECT_DOUBLE_EQ (byPitch[60].start, c.s60) << c.result;
        EXPECT_DOUBLE_EQ (byPitch[64].start, c.s64) << c.result;
        EXPECT_DOUBLE_EQ (byPitch[67].start, c.s67) << c.result;
        // A delayed note is shortened by its delay, so the chord still ends together. With 402
        // pitch 67 starts at 0.25 and lasts 0.75, which ends at 1.0.
        for (const auto& [p, n] : byPitch)
            EXPECT_DOUBLE_EQ (n.start + n.length, 1.0) << c.result;
        EXPECT_EQ (triad.rig.fake.befores, 1);
        EXPECT_EQ (triad.rig.roll.selection.size(), 3u);
    }
    // The delays of 0.25 and 0.5 go far beyond the end of this chord at 0.01, so keeping the end
    // would give negative lengths. A floor of 0.02 beats applies instead, and even the undelayed
    // note at 60 is raised to it. The expected values stand in list order.
    Triad shortChord (0.0, 0.01);
    shortChord.rig.roll.strumChords (0.25, true);
    EXPECT_EQ (shortChord.notes(), (std::vector<std::tuple<int, double, double>> { { 64, 0.25, 0.02 }, { 60, 0.0, 0.02 }, { 67, 0.5, 0.02 } }));
}

TEST (PianoRollNoteMenu, ChordsAreNotesThatStartWithinAThousandthOfABeat)
{
    struct Case { double second; bool oneChord; };
    for (const auto& c : { Case { 1.0004, true }, Case { 1.002, false } })
    {
        RollRig rig;
        rig.addNote (60, 1.0, 1.0);
        rig.addNote (64, c.second, 1.0);
        rig.selectAll();
        // If the two notes form a chord, the higher one is delayed by a quarter beat to about
        // 1.25. If not, each is a chord of one and stays where it was, so a start beyond 1.1 tells
        // the cases apart.
        rig.roll.strumChords (0.25, true);
        EXPECT_EQ (rig.notes()[1].start > 1.1, c.oneChord) << c.second;
    }
}

TEST (PianoRollNoteMenu, ArpeggiosRunThroughTheChordOnGridSteps)
{
    struct Case { int result; std::vector<int> pitches; };
    // A one-beat chord on a grid of 0.25 has room for four steps, one more than it has notes. Up
    // and Down wrap round to their first pitch, while Up and down turns back at the top without
    // repeating it, which gives 60, 64, 67, 64.
    const Case cases[] = { { 501, { 60, 64, 67, 60 } }, { 502, { 67, 64, 60, 67 } }, { 503, { 60, 64, 67, 64 } } };
    for (const auto& c : cases)
    {
        Triad triad;
        triad.rig.roll.applyNoteMenuResult (c.result, 0);
        EXPECT_EQ (triad.pitches(), c.pitches) << c.result;
        const auto notes = triad.notes();
        for (size_t k = 0; k < notes.size(); ++k)
        {
            EXPECT_DOUBLE_EQ (std::get<1> (notes[k]), 0.25 * (double) k) << c.result;
            EXPECT_DOUBLE_EQ (std::get<2> (notes[k]), 0.25) << c.result;
        }
        // The three chord notes are replaced by four new ones, and the selection has to cover
        // these and not the old positions.
        EXPECT_EQ (triad.rig.roll.selection, (Selection { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 } }));
        EXPECT_EQ (triad.rig.fake.befores, 1);
    }

    // A grid longer than the chord gives one note of the chord's length; a long single note repeats.
    RollRig rig;
    rig.fake.host.gridStep = 4.0;
    rig.addNote (60, 0, 1);
    rig.addNote (64, 0, 1);
    rig.addNote (50, 8, 1.0);
    rig.selectAll();
    // The pair at beat 0 has room for a single step and keeps only its lowest pitch, 60. The note
    // at beat 8 forms a chord of one.
    rig.roll.arpeggiateChords (0);
    ASSERT_EQ (rig.notes().size(), 2u);
    EXPECT_EQ (rig.notes()[0].pitch, 60);
    EXPECT_DOUBLE_EQ (rig.notes()[0].length, 1.0);
    EXPECT_EQ (rig.notes()[1].pitch, 50);
}

TEST (PianoRollNoteMenu, TheRandomArpeggioRepeatsExactly)
{
    Triad triad (0.0, 4.0);
    triad.rig.addNote (72, 0.0, 4.0);   // four notes to pick from, sixteen picks
    triad.rig.selectAll();
    triad.rig.roll.arpeggiateChords (3);
    const auto first = triad.pitches();
    ASSERT_EQ (first.size(), 16u);
    // The repeat check below would also pass for a generator stuck on one pitch, so at least two
    // different pitches are required.
    EXPECT_GT (std::set<int> (first.begin(), first.end()).size(), 1u);

    // Undo brings the chord back and selecting it again gives the second run the same input. Equal
    // output then means that the generator starts from the same state on each call instead of
    // carrying on from the last one.
    triad.rig.fake.undoLast();
    triad.rig.selectAll();
    triad.rig.roll.arpeggiateChords (3);
    EXPECT_EQ (triad.pitches(), first);
    // The generator's own sequence from state 12345, the same on every machine.
    EXPECT_EQ (first, (std::vector<int> { 60, 72, 60, 67, 60, 72, 72, 60, 64, 64, 64, 72, 60, 67, 72, 72 }));
}

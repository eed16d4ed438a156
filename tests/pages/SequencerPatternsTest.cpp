// The pattern row of the Sequencer page around a stand-in window: New, the list, Place,
// Steps, the length in bars, the pattern and block menus shown and answered as a user
// answers them, and the rename dialog typed into.
#include <gtest/gtest.h>
#include "editors/StepGrid.h"
#include "model/SongEditing.h"
#include "pages/PatternMenus.h"
#include "tests/editors/EditorRig.h"
#include "tests/pages/PageRig.h"
#include "tests/app/MessagePump.h"
#include "tests/support/ScreenInputLock.h"

namespace
{
void pump (int ms = 20) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

void click (juce::Button& b)
{
    b.triggerClick();
    pump();
}

using windowtest::pumpUntil;

// The pop-up menu on the screen, or nullptr.
juce::Component* shownMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && c->getName() == "menu")
            return c;
    return nullptr;
}

// Picks the menu's n-th item that can be chosen (from 1) with the arrow keys and Return,
// as a user does, and lets its answer arrive. False when no menu came up.
bool pickMenuItem (int n)
{
    juce::Component* menu = nullptr;
    if (! pumpUntil ([&] { return (menu = shownMenu()) != nullptr; }))
        return false;
    for (int i = 0; i < n; ++i)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpUntil ([] { return shownMenu() == nullptr; });
    pump (50);
    return true;
}

juce::AlertWindow* shownAlert (const juce::String& title)
{
    juce::AlertWindow* found = nullptr;
    pumpUntil ([&]
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* a = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); a != nullptr && a->isVisible()
                                                                                        && a->getName() == title)
                found = a;
        return found != nullptr;
    }, 1000);
    return found;
}

// Keys typed into the window that has the keyboard focus, through its peer.
void type (juce::Component& window, const juce::String& text)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    for (auto c : text)
        peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));
}

void pressKey (juce::Component& window, int key)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    peer->handleKeyPress (juce::KeyPress (key));
    pump (50);
}

// The menu as lines of "id text" ("#" for a section header), separators as "---".
juce::String describe (const juce::PopupMenu& menu)
{
    juce::String text;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        text << (item.isSeparator ? "---" : item.isSectionHeader ? "# " + item.text : juce::String (item.itemID) + " " + item.text)
             << "\n";
    }
    return text;
}

// The page with a step grid bound and a pattern "Beat" (id 5), one bar long, with a note,
// a loop from 2 to 6 and swing, placed as a block on tracks 0 and 1.
struct PatternPage : PageUnderTest
{
    StepGrid& grid = page->stepGridView;
    MouseDriver arrangeMouse { page->arrangeView };

    PatternPage()
    {
        Pattern p;
        p.id = 5;
        p.name = "Beat";
        p.length = 4.0;
        p.notes.push_back (Note { 60, 0.5, 0.5, 0.8f, false });
        p.loopStart = 2.0;
        p.loopEnd = 6.0;
        p.swing = 0.4;
        rig.song.patterns.push_back (p);
        rig.song.blocks[0].push_back ({ 5, 0.0 });
        rig.song.blocks[1].push_back ({ 5, 4.0 });
        page->refreshTrackNotesList();
    }
    SequencerPage& p() { return *page; }
    Song& song() { return rig.song; }
    juce::Point<float> onBlock (int track, int block)
    {
        const auto& b = song().blocks[(size_t) track][(size_t) block];
        return page->arrangeView.pointAt (track, b.start + 0.5);
    }
};
} // namespace

TEST (SequencerPatterns, NewMakesAnEmptyBarLongPatternOpensItAndTheRowFollowsTheOpenPattern)
{
    PageUnderTest page;
    auto& p = *page.page;
    auto& song = page.rig.song;
    song.beatsPerBar = 3;
    for (auto* c : std::initializer_list<juce::Component*> { &p.placeButton, &p.stepsButton, &p.patternMenuButton, &p.patternBarsSlider })
        EXPECT_FALSE (c->isEnabled()) << "nothing to place, step or rename while the track's notes are open";

    p.arrangementShown = true;
    click (p.newPatternButton);
    ASSERT_EQ (song.patterns.size(), 1u);
    const auto& made = song.patterns[0];
    EXPECT_EQ (made.name, "Pattern 1");
    EXPECT_DOUBLE_EQ (made.length, 3.0);
    EXPECT_TRUE (made.notes.empty());
    EXPECT_EQ (p.editorHost.openPatternId, made.id);
    EXPECT_FALSE (p.arrangementShown) << "the new pattern is drawn in the piano roll";
    EXPECT_EQ (p.openPattern(), &song.patterns[0]);
    EXPECT_EQ (page.rig.undo.size(), 1u);
    for (auto* c : std::initializer_list<juce::Component*> { &p.placeButton, &p.stepsButton, &p.patternMenuButton, &p.patternBarsSlider })
        EXPECT_TRUE (c->isEnabled());
    EXPECT_DOUBLE_EQ (p.patternBarsSlider.getValue(), 1.0);

    // The list: the track's notes, then each named pattern under its id + 1.
    click (p.newPatternButton);
    song.patterns.push_back ({ 40, "", 4.0 });   // a pattern without a name is not listed
    p.refreshTrackNotesList();
    ASSERT_EQ (p.patternBox.getNumItems(), 3);
    EXPECT_EQ (p.patternBox.getItemText (0), "Track notes");
    EXPECT_EQ (p.patternBox.getItemText (2), "Pattern 2");
    EXPECT_EQ (p.patternBox.getItemId (2), song.patterns[1].id + 1);
    EXPECT_EQ (p.patternBox.getSelectedId(), song.patterns[1].id + 1);

    // Choosing in the list opens; "Track notes" closes and switches the row off.
    p.patternBox.setSelectedId (song.patterns[0].id + 1, juce::sendNotificationSync);
    EXPECT_EQ (p.editorHost.openPatternId, song.patterns[0].id);
    p.patternBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (p.editorHost.openPatternId, 0);
    EXPECT_FALSE (p.placeButton.isEnabled());

    // An undo that takes the open pattern away falls back to the track's notes.
    p.patternBox.setSelectedId (song.patterns[1].id + 1, juce::sendNotificationSync);
    page.rig.stepSongHistory (false);
    p.refreshTrackNotesList();
    EXPECT_EQ (song.patterns.size(), 1u);
    EXPECT_EQ (p.editorHost.openPatternId, 0);
    EXPECT_EQ (p.patternBox.getSelectedId(), 1);
}

TEST (SequencerPatterns, PlusAndMinusGoByWholeBarsAboveOneBarAndTypedLengthsAreTakenAsTyped)
{
    struct Case
    {
        double bars;
        int button;        // +1 the + button, -1 the - button, 0 a typed value
        double typed;
        double result;
    };
    const Case cases[] = {
        { 0.75, +1, 0, 1.0 }, { 1.0, +1, 0, 2.0 }, { 2.5, -1, 0, 2.0 }, { 1.25, -1, 0, 1.0 }, { 1.0, -1, 0, 0.75 },
        { 0.25, -1, 0, 0.25 },   // the slider's end: nothing changes
        { 1.0, 0, 3.0, 3.0 }, { 4.0, 0, 0.5, 0.5 },
        { 1.0, 0, 1.25, 2.0 },   // typed a quarter bar away: a step of the button
    };
    for (const auto& c : cases)
    {
        PatternPage page;
        auto& p = page.p();
        auto& pattern = page.song().patterns[0];
        pattern.length = c.bars * 4.0;
        pattern.notes.push_back (Note { 62, 15.0, 1.0, 0.8f, false });
        p.openPattern (5);
        ASSERT_DOUBLE_EQ (p.patternBarsSlider.getValue(), c.bars);

        if (c.button != 0)
        {
            // The slider's own buttons: + is the one to the right.
            std::vector<juce::Button*> buttons;
            for (auto* child : p.patternBarsSlider.getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (child))
                    buttons.push_back (b);
            ASSERT_EQ (buttons.size(), 2u);
            if (buttons[0]->getX() > buttons[1]->getX())
                std::swap (buttons[0], buttons[1]);
            click (*buttons[c.button > 0 ? 1 : 0]);
        }
        else
        {
            p.patternBarsSlider.setValue (c.typed, juce::sendNotificationSync);
        }
        EXPECT_DOUBLE_EQ (pattern.length, c.result * 4.0) << c.bars << " bars, " << c.button << " " << c.typed;
        EXPECT_DOUBLE_EQ (p.patternBarsSlider.getValue(), c.result) << c.bars;
        EXPECT_EQ (page.rig.undo.size(), c.result == c.bars ? 0u : 1u) << c.bars;
        EXPECT_EQ (pattern.notes.size(), 2u) << "notes past the end stay";
    }
}

TEST (SequencerPatterns, StepsDrawnAndALengthChangedInTheOpenPatternAreUndoneOneByOne)
{
    PatternPage page;
    auto& p = page.p();
    auto& pattern = page.song().patterns[0];
    p.openPattern (5);
    click (p.stepsButton);
    ASSERT_TRUE (page.grid.isVisible());

    // A click on an empty cell of C4's row adds a note at that step.
    MouseDriver mouse { page.grid };
    const int row = page.grid.rowOfKey (60);
    ASSERT_GE (row, 0);
    mouse.click (page.grid.cellCentre (row, 8));
    ASSERT_EQ (pattern.notes.size(), 2u);
    EXPECT_DOUBLE_EQ (pattern.notes[1].start, 2.0);
    p.patternBarsSlider.setValue (2.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (pattern.length, 8.0);
    EXPECT_EQ (page.grid.stepCount(), 32);

    click (p.songUndoButton);
    EXPECT_DOUBLE_EQ (page.song().patterns[0].length, 4.0);
    EXPECT_EQ (page.song().patterns[0].notes.size(), 2u);
    click (p.songUndoButton);
    EXPECT_EQ (page.song().patterns[0].notes.size(), 1u);
    EXPECT_TRUE (page.rig.undo.empty());
}

TEST (SequencerPatterns, PlaceShowsTheArrangementAndAClickOnALanePlacesTheOpenPattern)
{
    PatternPage page;
    auto& p = page.p();
    auto& song = page.song();
    p.openPattern (5);
    ASSERT_FALSE (p.arrangementShown);

    click (p.placeButton);
    EXPECT_TRUE (p.placeButton.getToggleState());
    EXPECT_TRUE (p.arrangementShown);
    EXPECT_EQ (p.editorHost.patternToPlace, 5);

    // A click in track 2's empty lane at beat 9 places the pattern at its bar.
    const auto undoBefore = page.rig.undo.size();
    page.arrangeMouse.click (p.arrangeView.pointAt (2, 9.0));
    ASSERT_EQ (song.blocks[2].size(), 1u);
    EXPECT_EQ (song.blocks[2][0].patternId, 5);
    EXPECT_DOUBLE_EQ (song.blocks[2][0].start, 8.0);
    EXPECT_EQ (page.rig.undo.size(), undoBefore + 1);

    // The pattern to place follows the open one; with none open Place switches off.
    const int other = addPattern (song, "Other", 4.0);
    p.refreshTrackNotesList();
    p.patternBox.setSelectedId (other + 1, juce::sendNotificationSync);
    EXPECT_EQ (p.editorHost.patternToPlace, other);
    p.patternBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (p.placeButton.getToggleState());
    EXPECT_EQ (p.editorHost.patternToPlace, 0);
    page.arrangeMouse.click (p.arrangeView.pointAt (2, 13.0));
    EXPECT_EQ (song.blocks[2].size(), 1u) << "nothing to place";
}

TEST (SequencerPatterns, TheViewsShownFollowArrangementStepsPatternMixerAndAutomation)
{
    PatternPage page;
    auto& p = page.p();
    juce::Component mixer, lanes;
    p.setMixer (&mixer);
    p.setAutomationLanes (&lanes);

    for (int bits = 0; bits < 32; ++bits)
    {
        const bool a = bits & 1, s = bits & 2, open = bits & 4, m = bits & 8, u = bits & 16;
        p.arrangementShown = a;
        p.stepsShown = s;
        p.mixerShown = m;
        p.automationShown = u;
        p.editorHost.openPatternId = open ? 5 : 0;
        p.refreshTrackNotesList();
        const bool g = ! a && s && open;
        const auto where = juce::String ("A S P M U = ") + (a ? "1" : "0") + (s ? "1" : "0") + (open ? "1" : "0")
                           + (m ? "1" : "0") + (u ? "1" : "0");
        EXPECT_EQ (p.arrangeView.isVisible(), a && ! m) << where;
        EXPECT_EQ (page.grid.isVisible(), g && ! m) << where;
        EXPECT_EQ (p.pianoRoll.isVisible(), ! g && ! a && ! m) << where;
        EXPECT_EQ (mixer.isVisible(), m) << where;
        EXPECT_EQ (lanes.isVisible(), u && ! g && ! m) << where;
        EXPECT_EQ (p.stepsButton.getToggleState(), s) << where;
    }

    // Steps, clicked with the arrangement shown, goes back to the piano roll side; the
    // grid shows the open pattern's swing.
    p.mixerShown = p.automationShown = p.stepsShown = false;
    p.arrangementShown = true;
    p.editorHost.openPatternId = 5;
    p.refreshTrackNotesList();
    const int published = page.rig.publishes;
    click (p.stepsButton);
    EXPECT_TRUE (p.stepsShown);
    EXPECT_FALSE (p.arrangementShown);
    EXPECT_GT (page.rig.publishes, published);
    EXPECT_TRUE (page.grid.isVisible());
    EXPECT_DOUBLE_EQ (page.grid.swing.getValue(), 40.0);
    click (p.stepsButton);
    EXPECT_TRUE (p.pianoRoll.isVisible());
}

TEST (SequencerPatterns, ThePatternMenuCopiesDissolvesAndDeletesTheOpenPattern)
{
    ScreenInputLock screen;   // a menu or dialog closes when another program takes the focus
    EXPECT_EQ (describe (patternMenu()),
               "1 Rename...\n2 Make a copy (a pattern of its own)\n"
               "4 Dissolve: every block of it back into notes on its track, and the pattern removed\n"
               "3 Delete it and every place it is used\n");

    // Without an open pattern "..." shows nothing.
    {
        PatternPage page;
        page.p().showPatternMenu();
        pump (50);
        EXPECT_EQ (shownMenu(), nullptr);
    }

    // A copy is a pattern of its own, with the notes but a new pattern's loop and swing.
    {
        PatternPage page;
        auto& p = page.p();
        p.openPattern (5);
        click (p.patternMenuButton);
        ASSERT_TRUE (pickMenuItem (2));
        ASSERT_EQ (page.song().patterns.size(), 2u);
        const auto& copy = page.song().patterns[1];
        EXPECT_EQ (copy.name, "Beat copy");
        EXPECT_EQ (copy.notes, page.song().patterns[0].notes);
        EXPECT_DOUBLE_EQ (copy.length, 4.0);
        EXPECT_TRUE (copy.loop);
        EXPECT_DOUBLE_EQ (copy.loopStart, 0.0);
        EXPECT_DOUBLE_EQ (copy.loopEnd, 0.0);
        EXPECT_DOUBLE_EQ (copy.swing, 0.0);
        EXPECT_EQ (p.editorHost.openPatternId, copy.id);
        EXPECT_EQ (page.rig.undo.size(), 1u);
    }

    // Dissolving writes every block's notes onto its track; deleting takes them away.
    for (int item : { 3, 4 })
    {
        PatternPage page;
        auto& p = page.p();
        p.openPattern (5);
        p.arrangeView.selectedBlocks = { { 0, 0 } };
        click (p.patternMenuButton);
        ASSERT_TRUE (pickMenuItem (item));   // the third item dissolves, the fourth deletes
        EXPECT_TRUE (page.song().patterns.empty());
        EXPECT_TRUE (page.song().blocks[0].empty() && page.song().blocks[1].empty());
        const size_t notes = item == 3 ? 1u : 0u;
        EXPECT_EQ (page.song().notes[0].size(), notes);
        EXPECT_EQ (page.song().notes[1].size(), notes);
        EXPECT_EQ (p.editorHost.openPatternId, 0);
        EXPECT_TRUE (p.arrangeView.selectedBlocks.empty());
        EXPECT_EQ (p.patternBox.getNumItems(), 1);
        EXPECT_EQ (page.rig.undo.size(), 1u);
    }

    // A dismissed menu does nothing.
    PatternPage page;
    page.p().openPattern (5);
    click (page.p().patternMenuButton);
    ASSERT_TRUE (pumpUntil ([] { return shownMenu() != nullptr; }));
    juce::PopupMenu::dismissAllActiveMenus();
    pump (50);
    EXPECT_EQ (page.song().patterns.size(), 1u);
    EXPECT_TRUE (page.rig.undo.empty());
}

TEST (SequencerPatterns, TheBlockMenuNamesThePatternAndItsUsesAndActsOnTheBlockClickedOn)
{
    ScreenInputLock screen;   // a menu or dialog closes when another program takes the focus
    {
        PatternPage page;
        EXPECT_EQ (describe (patternBlockMenu (page.song(), 0, 0)),
                   "# Beat  (used 2 times)\n1 Open in the piano roll  (double-click)\n2 Rename...\n"
                   "3 Make this block a copy of its own (edit it apart from the others)\n---\n"
                   "4 Dissolve this block into notes (the pattern stays for its other blocks)\n"
                   "5 Dissolve every block of it into notes, and remove the pattern\n---\n"
                   "6 Delete this block  (Shift + right-click)\n7 Delete the pattern and every block of it\n");
        page.song().blocks[1].clear();
        const auto once = describe (patternBlockMenu (page.song(), 0, 0));
        EXPECT_TRUE (once.startsWith ("# Beat\n"));
        EXPECT_FALSE (once.contains ("Dissolve every block"));
        EXPECT_EQ (patternBlockMenu (page.song(), 0, 1).getNumItems(), 0);
        EXPECT_EQ (patternBlockMenu (page.song(), -1, 0).getNumItems(), 0);
    }

    // "Make this block a copy of its own" from a right-click: the loop stays, swing goes.
    {
        PatternPage page;
        auto& p = page.p();
        p.arrangementShown = true;
        p.refreshTrackNotesList();
        page.arrangeMouse.click (page.onBlock (1, 0), juce::ModifierKeys::rightButtonModifier);
        ASSERT_TRUE (pickMenuItem (3));
        ASSERT_EQ (page.song().patterns.size(), 2u);
        const auto& copy = page.song().patterns[1];
        EXPECT_EQ (copy.name, "Beat copy");
        EXPECT_DOUBLE_EQ (copy.loopStart, 2.0);
        EXPECT_DOUBLE_EQ (copy.loopEnd, 6.0);
        EXPECT_DOUBLE_EQ (copy.swing, 0.0);
        EXPECT_EQ (page.song().blocks[1][0].patternId, copy.id);
        EXPECT_EQ (page.song().blocks[0][0].patternId, 5);
        EXPECT_EQ (p.editorHost.openPatternId, copy.id);
        EXPECT_TRUE (p.arrangeView.selectedBlocks.empty());
        EXPECT_EQ (page.rig.undo.size(), 1u);

        // "Open in the piano roll" selects the block's track and shows the pattern.
        page.arrangeMouse.click (page.onBlock (0, 0), juce::ModifierKeys::rightButtonModifier);
        ASSERT_TRUE (pickMenuItem (1));
        EXPECT_EQ (page.rig.edited, 0);
        EXPECT_EQ (p.editorHost.openPatternId, 5);
        EXPECT_FALSE (p.arrangementShown);
        EXPECT_EQ (page.rig.undo.size(), 1u);
    }

    // Deleting the only block keeps the pattern; deleting the open pattern through its
    // block falls back to the track's notes.
    {
        PatternPage page;
        auto& p = page.p();
        page.song().blocks[1].clear();
        p.applyPatternBlockAction (0, 0, deleteBlockItem);
        EXPECT_TRUE (page.song().blocks[0].empty());
        EXPECT_EQ (page.song().patterns.size(), 1u);
        EXPECT_EQ (p.patternBox.getNumItems(), 2);

        page.song().blocks[0].push_back ({ 5, 0.0 });
        p.openPattern (5);
        p.applyPatternBlockAction (-1, 0, deleteBlockPatternItem);   // the edited layer's track, 0
        EXPECT_TRUE (page.song().patterns.empty());
        EXPECT_EQ (p.editorHost.openPatternId, 0);
        EXPECT_EQ (p.patternBox.getSelectedId(), 1);
        EXPECT_EQ (page.rig.undo.size(), 2u);

        // Blocks and actions that are not there do nothing.
        page.song().patterns.push_back ({ 5, "Beat", 4.0 });
        page.song().blocks[0].push_back ({ 5, 0.0 });
        for (auto [t, j, action] : { std::tuple { 0, 1, 6 }, { 0, -1, 6 }, { 0, 0, 0 }, { 0, 0, 8 }, { 16, 0, 6 } })
            p.applyPatternBlockAction (t, j, action);
        EXPECT_EQ (page.song().blocks[0].size(), 1u);
        EXPECT_EQ (page.rig.undo.size(), 2u);
    }

    // A menu answered after its block has gone (or changed pattern) does nothing.
    {
        PatternPage page;
        auto& p = page.p();
        p.showPatternBlockMenu (1, 0, { 100, 100 });
        ASSERT_TRUE (pumpUntil ([] { return shownMenu() != nullptr; }));
        page.song().blocks[1][0].patternId = addPattern (page.song(), "Elsewhere", 4.0);
        ASSERT_TRUE (pickMenuItem (6));
        EXPECT_EQ (page.song().blocks[1].size(), 1u);
        EXPECT_TRUE (page.rig.undo.empty());
    }
}

TEST (SequencerPatterns, RenameAsksWithTheNameSelectedAndABlankNameChangesNothing)
{
    ScreenInputLock screen;   // a menu or dialog closes when another program takes the focus
    PatternPage page;
    auto& p = page.p();
    p.openPattern (5);
    click (p.patternMenuButton);
    ASSERT_TRUE (pickMenuItem (1));
    auto* dialog = shownAlert ("Rename pattern");
    ASSERT_NE (dialog, nullptr);
    auto* field = dialog->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "Beat");
    EXPECT_TRUE (field->hasKeyboardFocus (true));
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, 4));
    EXPECT_EQ (dialog->getDescription(), "Rename pattern. A name for Beat:");

    // The typed name replaces the selected one; Return renames, as one undo step.
    type (*dialog, "  Kick line ");
    pressKey (*dialog, juce::KeyPress::returnKey);
    pump (50);
    EXPECT_EQ (page.song().patterns[0].name, "Kick line");
    EXPECT_EQ (p.patternBox.getText(), "Kick line");
    EXPECT_EQ (page.rig.undo.size(), 1u);

    // A blank name, the same name, Escape, or a pattern gone meanwhile: nothing, and no
    // undo step.
    for (int way = 0; way < 4; ++way)
    {
        p.askPatternName (5);
        dialog = shownAlert ("Rename pattern");
        ASSERT_NE (dialog, nullptr);
        pump (100);   // the framework fills the field in once more a moment after it opens
        type (*dialog, way == 0 ? "   " : way == 1 ? "Kick line" : "New name");
        if (way == 3)
            page.song().patterns[0].id = 6;
        pressKey (*dialog, way == 2 ? juce::KeyPress::escapeKey : juce::KeyPress::returnKey);
        pump (50);
        page.song().patterns[0].id = 5;
        EXPECT_EQ (page.song().patterns[0].name, "Kick line") << way;
        EXPECT_EQ (page.rig.undo.size(), 1u) << way;
    }
    EXPECT_EQ (shownAlert ("Rename pattern"), nullptr);
}

TEST (SequencerPatterns, MakePatternExplainsItselfWhenNothingIsSelected)
{
    ScreenInputLock screen;   // a menu or dialog closes when another program takes the focus
    for (bool patternOpen : { false, true })
    {
        PatternPage page;
        auto& p = page.p();
        if (patternOpen)
            p.openPattern (5);
        click (p.makePatternButton);
        auto* alert = shownAlert ("Make pattern");
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getDescription(),
                   patternOpen ? "Make pattern. A pattern is open in the piano roll, so its notes are a pattern already. Pick "
                                 "the track's own notes in the pattern list first, then select some notes."
                               : "Make pattern. Select some notes first (click a note, Shift + click for more, or Shift + "
                                 "drag a box), then Make pattern.");
        EXPECT_EQ (page.song().patterns.size(), 1u);
        EXPECT_TRUE (page.rig.undo.empty());
        alert->exitModalState (0);
        pump (50);
    }

    // With notes selected in the piano roll the notes become a pattern, without a word.
    PatternPage page;
    auto& p = page.p();
    page.song().notes[0].push_back (Note { 64, 5.0, 1.0, 0.8f, false });
    p.pianoRoll.selection = { { 0, 0 } };
    click (p.makePatternButton);
    EXPECT_EQ (shownAlert ("Make pattern"), nullptr);
    ASSERT_EQ (page.song().patterns.size(), 2u);
    EXPECT_EQ (p.editorHost.openPatternId, page.song().patterns[1].id);
    EXPECT_EQ (p.patternBox.getNumItems(), 3);
}

/*
 * Checks the pickers for scale, key, chord and tool, and the sequencer's help. A menu choice
 * arrives as one number, 100 plus a key, 200 plus a scale or 300 plus a chord, through
 * applyScaleChordChoice. Key and scale land in the song, chord and tool in the editor host, and
 * the tests read the button, boxes and menu back. Choices made on one rig add up, so the order of
 * calls within a test matters.
 */
#include <gtest/gtest.h>
#include "editors/EditorHost.h"
#include "model/Song.h"
#include "pages/SequencerPickers.h"
#include "tests/app/MessagePump.h"
#include "tests/support/ScreenInputLock.h"

namespace
{
// Members are built in this order: the host takes the song and the tuning, the pickers take the
// host. Moving one up would hand out an object that is not built yet.
struct PickerRig
{
    Song song;
    Tuning tuning;
    EditorHost host { song, tuning };
    SequencerPickers pickers { host };
    int undoSteps = 0, repaints = 0;
    PickerRig()
    {
        pickers.beforeScaleEdit = [this] { ++undoSteps; };
        pickers.afterScaleEdit = [this] { ++repaints; };
    }
};

// The items of a submenu of the scale and chord menu: (id, text, enabled, ticked).
struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked;
};
// Finds the submenu by its exact text and returns its items as copies, so the result outlives a
// menu passed as a temporary. An unknown name gives an empty list and leaves enabled as the caller
// set it.
std::vector<Item> itemsOf (const juce::PopupMenu& menu, const juce::String& subMenu, bool* enabled = nullptr)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator top (menu); top.next();)
    {
        const auto& entry = top.getItem();
        if (entry.text != subMenu || entry.subMenu == nullptr)
            continue;
        if (enabled != nullptr)
            *enabled = entry.isEnabled;
        // Separators are dropped so that an item's index equals its choice number less the base:
        // scales[5] is choice 205.
        for (juce::PopupMenu::MenuItemIterator it (*entry.subMenu); it.next();)
            if (! it.getItem().isSeparator)
                items.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isEnabled, it.getItem().isTicked });
    }
    return items;
}
} // namespace

TEST (SequencerPickers, TheButtonNamesTheScaleAndShowsAChordWithAPlus)
{
    PickerRig rig;
    EXPECT_EQ (rig.pickers.scaleButton.getButtonText(), "Scale");

    struct Case { int choice; const char* text; };
    const Case cases[] = {
        { 200 + 11, "C blu" },   // Blues
        { 100 + 7, "G blu" },    // key G
        { 300 + 1, "G blu +" },  // a major chord
        { 300 + 0, "G blu" },
        { 200 + 3, "G har" },
        { 200 + 0, "Scale" },
        { 300 + 5, "Scale +" },
        { 0, "Scale +" },        // a dismissed menu
    };
    // The rows run on one rig and build on each other: key G from the second row still holds in
    // the fifth. Choice 0 leaves the text as the row before had it.
    for (const auto& c : cases)
    {
        rig.pickers.applyScaleChordChoice (c.choice);
        EXPECT_EQ (rig.pickers.scaleButton.getButtonText(), c.text) << c.choice;
    }

    // The scale was switched off above but the key survived it: picking Blues again gives G, not
    // C.
    rig.pickers.applyScaleChordChoice (300);
    rig.pickers.applyScaleChordChoice (211);
    EXPECT_TRUE (rig.pickers.scaleButton.getTooltip().startsWith ("Scale: G Blues.  Chords: Single notes.  Click to pick"))
        << rig.pickers.scaleButton.getTooltip();
    EXPECT_EQ (rig.song.scaleType, 11);
    EXPECT_EQ (rig.song.scaleRoot, 7);
}

TEST (SequencerPickers, AChordPushesNoUndoAKeyOrScaleOneAndTheSameChoiceNone)
{
    PickerRig rig;
    rig.pickers.applyScaleChordChoice (300 + 2);
    EXPECT_EQ (rig.host.chordType, 2);
    EXPECT_EQ (rig.undoSteps, 0);

    rig.pickers.applyScaleChordChoice (200 + 1);
    EXPECT_EQ (rig.undoSteps, 1);
    rig.pickers.applyScaleChordChoice (100 + 4);
    EXPECT_EQ (rig.undoSteps, 2);
    EXPECT_EQ (rig.repaints, 2);

    rig.pickers.applyScaleChordChoice (100 + 4);
    rig.pickers.applyScaleChordChoice (200 + 1);
    rig.pickers.applyScaleChordChoice (300 + 2);
    EXPECT_EQ (rig.undoSteps, 2) << "choosing what is chosen changes nothing";

    // A song changed behind the lists (undo, a file) is shown as it is.
    rig.song.scaleType = 0;
    // Writing to the song directly tells the pickers nothing, so the update is called by hand.
    // Without a scale the key box is shut; the plus stays because chord 2 is still set in the
    // host.
    rig.pickers.updateScaleButton();
    EXPECT_FALSE (rig.pickers.scaleKeyBox.isEnabled());
    EXPECT_EQ (rig.pickers.scaleButton.getButtonText(), "Scale +");
}

TEST (SequencerPickers, TheMenuTicksTheChoicesAndKeepsKeyShutWithoutAScale)
{
    PickerRig rig;
    // Starts as the opposite of the expected answer, so the check below also fails when no Key
    // entry is found.
    bool keyEnabled = true;
    auto keys = itemsOf (rig.pickers.scaleChordMenu(), "Key", &keyEnabled);
    EXPECT_FALSE (keyEnabled);
    ASSERT_EQ (keys.size(), (size_t) 12);
    EXPECT_EQ (keys[1].text, "C#");
    EXPECT_EQ (keys[1].id, 101);

    rig.pickers.applyScaleChordChoice (205);
    rig.pickers.applyScaleChordChoice (309);
    const auto menu = rig.pickers.scaleChordMenu();
    itemsOf (menu, "Key", &keyEnabled);
    EXPECT_TRUE (keyEnabled);
    const auto scales = itemsOf (menu, "Scale");
    ASSERT_EQ (scales.size(), (size_t) 12);
    EXPECT_TRUE (scales[5].ticked);
    EXPECT_EQ (scales[5].text, "Dorian");
    const auto chords = itemsOf (menu, "Chord a drawn note makes");
    ASSERT_EQ (chords.size(), (size_t) 14);
    EXPECT_TRUE (chords[9].ticked);
    EXPECT_EQ (chords[13].text, "7th in scale");
}

TEST (SequencerPickers, TheToolIsClampedIntoTheFourTools)
{
    PickerRig rig;
    int changes = 0;
    rig.pickers.afterToolChange = [&changes] { ++changes; };
    // Tool numbers run from 0 to 3: 7 becomes 3 and -2 becomes 0. The box's ids are one higher, so
    // id 3 below is tool 2.
    rig.pickers.setTool (7);
    EXPECT_EQ (rig.host.tool, 3);
    EXPECT_EQ (rig.pickers.toolBox.getText(), "Erase  (E)");
    rig.pickers.setTool (-2);
    EXPECT_EQ (rig.pickers.toolBox.getText(), "Draw notes  (D)");
    rig.pickers.toolBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.host.tool, 2);
    EXPECT_EQ (changes, 3);
}

TEST (SequencerPickers, KeyPlayTextsAndTheHelpText)
{
    EXPECT_EQ (keyPlayTexts (false, 1, "Bass").caption, "");
    EXPECT_EQ (keyPlayTexts (false, 2, "Bass").caption, "Keys play every layer  (click: only Bass)");
    EXPECT_EQ (keyPlayTexts (true, 5, "Bass").caption, "");
    EXPECT_EQ (keyPlayTexts (true, 5, "Bass").button, "Keys play: this track");
    EXPECT_EQ (keyPlayTexts (false, 5, "Bass").button, "Keys play: all layers");

    const auto help = sequencerHelpText();
    // The layout is checked too: a blank line stands before a later heading, and descriptions
    // start after 21 characters, where their continuation lines begin as well. "Space" is 5
    // letters and 16 blanks.
    EXPECT_TRUE (help.startsWith ("MOUSE (the Tool list, keys D S V E, picks what a left drag does)\n"));
    EXPECT_TRUE (help.contains ("\n\nPATTERNS (a beat or riff made once and placed many times)\n"));
    EXPECT_TRUE (help.contains ("\n\nKEYS\n"));
    EXPECT_TRUE (help.contains ("\nSpace                play / stop\n"));
    EXPECT_TRUE (help.contains ("\nLeft / Right         nudge the selection a grid step; with nothing selected\n"
                                "                     (or Ctrl held) move along the song a bar, Shift: a screen\n"));
    EXPECT_TRUE (help.endsWith ("1 to 6               grid: 1/1, 1/2, 1/4, 1/8, 1/16, 1/32"));
    EXPECT_TRUE (help.contains ("Shift + right-click: delete at once.  Right-drag: erase everything it passes"));
    EXPECT_TRUE (help.contains ("\nPlace:               a switch: while it is on, click a track's lane in the\n"
                                "                     arrangement to put the open pattern there; drag repeats it\n"));
}

TEST (SequencerPickers, TheHelpWindowShowsEveryBindingAndOwnsItsText)
{
    ScreenInputLock screen;   // its windows go on the screen and take the focus
    showSequencerHelp();
    juce::DialogWindow* help = nullptr;
    // showSequencerHelp returns no window, so the test looks for it by name among the top-level
    // windows.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* w = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (w->getName() == "Sequencer shortcuts")
                help = w;
    ASSERT_NE (help, nullptr);
    auto* text = dynamic_cast<juce::TextEditor*> (help->getContentComponent());
    ASSERT_NE (text, nullptr);
    EXPECT_TRUE (text->isReadOnly());
    EXPECT_EQ (text->getText(), "THE SEQUENCER\n\n" + sequencerHelpText());
    EXPECT_TRUE (help->isResizable());
    EXPECT_EQ (help->getBackgroundColour(), juce::Colour (0xff1c1f25));

    // Escape closes it, and the window takes its text with it.
    juce::Component::SafePointer<juce::DialogWindow> safe (help);
    static_cast<juce::Component*> (help)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // The deletion may come in a later message, so messages are pumped until the safe pointer has
    // turned null.
    EXPECT_TRUE (windowtest::pumpUntil ([&] { return safe.getComponent() == nullptr; }));
}

// The Sequencer page's pickers, help, key-play button and Sound in button as the page
// binds them to the window: the scale through the window's undo, one tool list, the
// keyboard's caption and the take's "REC".
#include <gtest/gtest.h>
#include "tests/pages/PageRig.h"

TEST (SequencerPagePickers, TheScaleButtonSitsInThePianoRollAndEditsTheScaleThroughTheWindowsUndo)
{
    PageUnderTest page;
    auto& p = *page.page;
    auto& scale = p.pickers.scaleButton;
    EXPECT_EQ (scale.getParentComponent(), &p.pianoRoll);
    EXPECT_EQ (scale.getBounds(), juce::Rectangle<int> (1, 1, 62, 18));
    EXPECT_FALSE (scale.getMouseClickGrabsKeyboardFocus());
    EXPECT_EQ (scale.getButtonText(), "Scale");

    p.pickers.applyScaleChordChoice (200 + 11);   // Blues
    p.pickers.applyScaleChordChoice (100 + 7);    // G
    p.pickers.applyScaleChordChoice (300 + 1);    // a major chord: no undo step
    EXPECT_EQ (scale.getButtonText(), "G blu +");
    EXPECT_EQ (page.rig.undo.size(), 2u);
    EXPECT_EQ (page.rig.song.scaleType, 11);
    EXPECT_EQ (page.rig.song.scaleRoot, 7);

    // An undone scale shows again once the page refreshes.
    page.rig.stepSongHistory (false);
    p.refreshTransport();
    EXPECT_EQ (scale.getButtonText(), "C blu +");

    // One tool list: the page's box, the piano roll's keys and the pickers agree.
    p.editorHost.setTool (7);
    EXPECT_EQ (p.toolBox.getText(), "Erase  (E)");
    EXPECT_EQ (&p.toolBox, &p.pickers.toolBox);
    EXPECT_EQ (p.toolBox.getNumItems(), 4);
    p.toolBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (p.editorHost.tool, 1);
}

TEST (SequencerPagePickers, TheHelpButtonOpensTheShortcutsWindow)
{
    PageUnderTest page;
    auto windowNamed = []
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = juce::TopLevelWindow::getTopLevelWindow (i); w->getName() == "Sequencer shortcuts")
                return w;
        return (juce::TopLevelWindow*) nullptr;
    };
    ASSERT_EQ (windowNamed(), nullptr);
    page.page->helpButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    auto* help = windowNamed();
    ASSERT_NE (help, nullptr);
    delete help;
}

TEST (SequencerPagePickers, TheKeyPlayButtonAndTheKeyboardCaptionFollowTheLayersAndTheChoice)
{
    struct Case
    {
        bool thisTrack;
        int activeLayers;
        const char* button;
        const char* caption;
    };
    const Case cases[] = {
        { false, 1, "Keys play: all layers", "" },
        { false, 2, "Keys play: all layers", "Keys play every layer  (click: only Layer 2)" },
        { true, 2, "Keys play: this track", "" },
    };
    for (const auto& c : cases)
    {
        PageUnderTest page;
        page.rig.edited = 1;
        page.rig.keysOne = c.thisTrack;
        page.rig.activeLayers = c.activeLayers;
        page.page->refreshKeyPlayButton();
        EXPECT_EQ (page.page->keysButton.getButtonText(), c.button);
        EXPECT_EQ (page.rig.caption, c.caption);
        EXPECT_EQ (page.rig.songPlayer.recordTrack.load(), 1) << "takes go to the edited layer";
    }
}

TEST (SequencerPagePickers, SoundInReadsRecWhileATakeOfTheInputRecords)
{
    PageUnderTest page;
    auto& p = *page.page;
    page.rig.soundIn = true;
    page.rig.takeRecording = true;
    p.refreshTransport();
    EXPECT_EQ (p.soundInButton.getButtonText(), "Sound in: REC");
    EXPECT_TRUE (p.soundInButton.getToggleState());
    page.rig.takeRecording = false;
    p.refreshSoundInButton();
    EXPECT_EQ (p.soundInButton.getButtonText(), "Sound in");
}

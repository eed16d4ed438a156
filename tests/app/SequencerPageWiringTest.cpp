// What the window gives the Sequencer page: automation points by call, the keyboard
// strip's caption that narrows the keys to the edited track, and the sound input's take
// that the timer opens and closes, shown on "Sound in".
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "tests/editors/EditorRig.h"
#include "tests/support/ScopedHome.h"

TEST (SequencerPageWiring, AutomationPointsGoOnTheEditedTracksLaneAsOneUndoStep)
{
    MainComponent main (false);
    main.addLayerFromList();
    const int track = main.currentLayer;
    ASSERT_GT (track, 0);
    EXPECT_TRUE (main.addAutomationPoint ("volume", 4.0, 0.5f));
    ASSERT_EQ (main.song.lanes[(size_t) track].size(), 1u);
    EXPECT_EQ (main.song.lanes[(size_t) track][0].param, "volume");
    EXPECT_DOUBLE_EQ (main.song.lanes[(size_t) track][0].points[0].time, 4.0);
    EXPECT_TRUE (main.songHistory.canUndo());
    EXPECT_FALSE (main.addAutomationPoint ("nonsense", 1.0, 0.5f));

    main.undoRedoSong (false);
    EXPECT_TRUE (main.song.lanes[(size_t) track].empty());
    EXPECT_TRUE (main.song.lanes[0].empty());
}

TEST (SequencerPageWiring, TheKeyboardCaptionAsksToNarrowTheKeysWhileTwoLayersPlayAndAClickDoesIt)
{
    MainComponent main (false);
    main.setBounds (0, 0, 1400, 900);
    main.keysThisTrack = false;
    main.sequencer.refreshKeyPlayButton();
    EXPECT_TRUE (main.keyboard.caption.isEmpty()) << "one layer";

    main.addLayerFromList();
    const auto name = main.engine.layer (main.currentLayer).name;
    EXPECT_EQ (main.keyboard.caption, "Keys play every layer  (click: only " + name + ")");
    EXPECT_EQ (main.keysTarget.load(), -1);

    // The caption follows the layer list: a renamed layer is named.
    main.engine.layer (main.currentLayer).name = "Bass";
    main.refreshLayerList();
    EXPECT_EQ (main.keyboard.caption, "Keys play every layer  (click: only Bass)");

    MouseDriver mouse { main.keyboard };
    mouse.click (main.keyboard.captionArea().getCentre().toFloat());
    EXPECT_TRUE (main.keysThisTrack);
    EXPECT_EQ (main.keysTarget.load(), main.currentLayer);
    EXPECT_TRUE (main.keyboard.caption.isEmpty());
    EXPECT_EQ (main.sequencer.keysButton.getButtonText(), "Keys play: this track");
}

TEST (SequencerPageWiring, ATakeOfTheSoundInputRunsWhileSoundInRecordAndPlayAreOnAndShowsRec)
{
    ScopedHome home;
    MainComponent main (false);
    auto& page = main.sequencer;
    page.soundInButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_TRUE (main.soundIn.soundInOn.load());
    main.updateStatusDisplay();
    EXPECT_FALSE (main.soundIn.takeRecording.load()) << "the switch alone records nothing";
    EXPECT_EQ (page.soundInButton.getButtonText(), "Sound in");

    page.toggleMidiRecording();   // record, and play with it
    main.updateStatusDisplay();
    EXPECT_TRUE (main.soundIn.takeRecording.load());
    EXPECT_EQ (page.soundInButton.getButtonText(), "Sound in: REC");
    EXPECT_TRUE (page.soundInButton.getToggleState());

    page.togglePlay();            // stop ends the take
    main.updateStatusDisplay();
    EXPECT_FALSE (main.soundIn.takeRecording.load());
    EXPECT_EQ (page.soundInButton.getButtonText(), "Sound in");
    EXPECT_FALSE (main.soundIn.takeFile.existsAsFile()) << "a take that heard nothing is not kept";
}

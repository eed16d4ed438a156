// What the window gives the Sequencer page: automation points by call, the keyboard
// strip's caption that narrows the keys to the edited track, and the sound input's take
// that the timer opens and closes, shown on "Sound in".
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "tests/editors/EditorRig.h"
#include "tests/support/ScopedHome.h"
#include <map>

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

// With two layers and the keys playing every layer, a key clicked in the piano roll and a
// step set in the step grid sound on the edited layer only, not on both at once.
TEST (SequencerPageWiring, AuditionsSoundOnTheEditedLayerOnly)
{
    MainComponent main (false);
    main.setBounds (0, 0, 1400, 900);
    main.prepareToPlay (512, 48000.0);
    const int other = main.engine.layerOrder().front();
    main.addLayerFromList();
    const int edited = main.currentLayer;
    ASSERT_NE (edited, other);
    ASSERT_EQ (main.keysTarget.load(), -1);
    main.showPage (MainComponent::sequencerPage);

    // The loudest each layer got over a quarter of a second of blocks.
    auto loudest = [&main]
    {
        std::map<int, float> peaks;
        juce::AudioBuffer<float> buffer (2, 512);
        for (int b = 0; b < 24; ++b)
        {
            main.renderBlockOffline (buffer, 0, 512);
            for (int slot : main.engine.layerOrder())
                peaks[slot] = juce::jmax (peaks[slot], main.engine.layer (slot).peak.load());
        }
        return peaks;
    };

    auto& roll = main.sequencer.pianoRoll;
    MouseDriver rollMouse { roll };
    const juce::Point<float> key (roll.headerWidth() * 0.5f, roll.contentArea().getCentreY());
    rollMouse.press (key);
    auto heard = loudest();
    rollMouse.release (key);
    EXPECT_GT (heard[edited], 0.01f) << "the key clicked in the piano roll";
    EXPECT_EQ (heard[other], 0.0f) << "the key clicked in the piano roll";
    loudest();

    main.sequencer.newPattern();
    auto& grid = main.sequencer.stepGridView;
    grid.setSize (800, 400);
    MouseDriver gridMouse { grid };
    const auto cell = grid.cellCentre (grid.rowOfKey (60), 2);
    gridMouse.press (cell);
    gridMouse.release (cell);
    heard = loudest();
    EXPECT_GT (heard[edited], 0.01f) << "the step set in the step grid";
    EXPECT_EQ (heard[other], 0.0f) << "the step set in the step grid";
}

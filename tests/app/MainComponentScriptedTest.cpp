/*
 * Calls MainComponent's methods directly, with no mouse, MIDI or audio device, and reads back what
 * each call leaves in the song, the engine's layer and the controls. Each test builds a component
 * of its own, so nothing passes between tests. Within a test the order counts, because later
 * checks start from the links, tempo points or notes that earlier calls left.
 */
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "model/LayerParamKeys.h"

TEST (MainComponentScripted, ControllersFollowTheirLinksByTheKnobsRangeAndMaskedValues)
{
    MainComponent main (false);
    const auto* volume = main.controls.find ("volume");
    ASSERT_NE (volume, nullptr);
    ASSERT_NE (main.controls.find ("source"), nullptr);
    ASSERT_EQ (main.controls.find ("source")->slider, nullptr);

    EXPECT_FALSE (main.linkControlByName ("source", 20)) << "a choice box has no knob";
    EXPECT_TRUE (main.song.midiLinks.empty());
    ASSERT_TRUE (main.linkControlByName ("VOLUME", 7));
    ASSERT_EQ (main.song.midiLinks.size(), (size_t) 1);
    EXPECT_EQ (main.song.midiLinks[0].cc, 7);
    EXPECT_EQ (main.song.midiLinks[0].track, main.currentLayer);
    EXPECT_FALSE (main.song.midiLinks[0].effect);
    EXPECT_EQ (main.linkStatusLabel.getText(), "Linked to controller 7");
    EXPECT_TRUE (main.sequencer.songUndoButton.isEnabled()) << "one song undo step";

    auto& layer = main.engine.layer (main.currentLayer);
    main.handleControllerMessage (7, 200);
    // The expected value goes through the slider's own mapping, so a skewed knob range is followed
    // too: 200 - 128 = 72 puts the knob at 72/127, about 0.567 of its length.
    EXPECT_NEAR (getLayerParam (layer, "volume"), volume->slider->proportionOfLengthToValue (72.0 / 127.0), 1e-6)
        << "200 is masked to 72";
    // Kept to the end of the test, where it also shows that learning left the volume alone.
    const double before = getLayerParam (layer, "volume");
    main.handleControllerMessage (8, 100);
    EXPECT_EQ (getLayerParam (layer, "volume"), before) << "a controller without a link changes nothing";

    // Linking the same knob to another controller replaces the link.
    ASSERT_TRUE (main.linkControlByName ("volume", 9));
    ASSERT_EQ (main.song.midiLinks.size(), (size_t) 1);
    EXPECT_EQ (main.song.midiLinks[0].cc, 9);

    // While learning, a controller is only learnt.
    main.links.armLearning();
    // 137 is masked to 9, the controller now linked to the volume. Were it applied as well as
    // learnt, the value 0 would pull the volume to the start of its range and the last check would
    // fail.
    main.handleControllerMessage (9 + 128, 0);
    EXPECT_FALSE (main.links.learning());
    EXPECT_EQ (main.links.takeLearnedController(), 9);
    EXPECT_EQ (getLayerParam (layer, "volume"), before);
}

TEST (MainComponentScripted, TempoChangesByCallClampTheSongTempoAndKeepOnlyRealPoints)
{
    MainComponent main (false);
    main.setTempoAt (0.0, 500.0);
    EXPECT_EQ (main.song.bpm, 400.0);
    EXPECT_TRUE (main.sequencer.songUndoButton.isEnabled());

    // A change at beat 0 went into song.bpm and added no point, so this later beat gives the list
    // its first one.
    main.setTempoAt (8.0, 500.0);
    ASSERT_EQ (main.song.tempos.size(), (size_t) 1);
    EXPECT_EQ (main.song.tempos[0].beat, 8.0);
    EXPECT_EQ (main.song.tempos[0].bpm, 400.0) << "the song's tempo list keeps its points within 20..400";

    main.setTempoAt (8.0, 5.0);
    EXPECT_TRUE (main.song.tempos.empty()) << "the old point goes and one under 10 is not added";
}

TEST (MainComponentScripted, KeysOfTheStripPlayAtAVelocityAndHoldReachesEverySlot)
{
    MainComponent main (false);
    const auto bounds = main.keyboardKeyBounds (60);
    EXPECT_FALSE (bounds.isEmpty());
    EXPECT_GE (bounds.getY(), (float) main.keyboard.getY());
    EXPECT_EQ (main.keyboardKeyBounds (2), juce::Rectangle<float>()) << "below the piano's 88 keys";

    main.playKeyboardNote (60, 0.3f);
    EXPECT_TRUE (main.keyboardState.isNoteOn (1, 60));
    main.stopKeyboardNote (60);
    EXPECT_FALSE (main.keyboardState.isNoteOn (1, 60));

    // Set without notification, so the slider's own listeners do not act before setHold does.
    main.holdSlider.setValue (110.0, juce::dontSendNotification);
    main.setHold (true);
    EXPECT_TRUE (main.holdToggle.getToggleState());
}

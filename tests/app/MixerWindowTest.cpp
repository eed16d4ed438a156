// The mixer inside the main window: the Sequencer page's "Mixer" button showing it in the
// song editors' place, its strips following the layers, and what its clicks do to the
// window: the edited layer, the master slider, the effects pages and the group rename.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "model/LayerParamKeys.h"
#include "tests/app/MessagePump.h"
#include "tests/support/ScreenInputLock.h"

namespace
{
struct MixerWindow
{
    MainComponent main { false };

    MixerWindow()
    {
        main.setBounds (0, 0, 1400, 900);
        main.showPage (MainComponent::sequencerPage);
    }

    void clickMixerButton()
    {
        main.sequencer.mixerButton.triggerClick();
        windowtest::pumpPosted();
    }

    const std::vector<std::unique_ptr<MixerPanel::Strip>>& strips() { return main.mixerPanel.getStrips(); }
    // The strip of a kind and index (a track's slot, a send or a group).
    MixerPanel::Strip* strip (int kind, int index)
    {
        for (auto& s : strips())
            if (s->kind == kind && s->index == index)
                return s.get();
        return nullptr;
    }
};

juce::AlertWindow* modalAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

juce::Button* alertButton (juce::AlertWindow& alert, const juce::String& text)
{
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}
} // namespace

TEST (MixerWindow, TheMixerButtonShowsTheMixerInTheEditorsPlaceWithAStripPerTrack)
{
    MixerWindow w;
    auto& page = w.main.sequencer;
    ASSERT_TRUE (page.mixerButton.isEnabled());
    EXPECT_FALSE (w.main.mixerPanel.isVisible());

    w.clickMixerButton();
    EXPECT_TRUE (page.mixerButton.getToggleState());
    EXPECT_TRUE (w.main.mixerPanel.isVisible());
    EXPECT_FALSE (page.pianoRoll.isVisible());
    EXPECT_EQ (w.main.mixerPanel.getBounds(), page.viewArea);
    EXPECT_EQ (w.strips().size(), w.main.engine.layerOrder().size() + 9) << "tracks, four sends, four groups, the master";

    // A layer added from the layer list gets its strip at once, in play order.
    w.main.addLayerFromList();
    ASSERT_EQ (w.strips().size(), w.main.engine.layerOrder().size() + 9);
    EXPECT_EQ (w.strips()[1]->index, w.main.engine.layerOrder()[1]);

    // Away from the page and back, the mixer is still there; off again, the piano roll.
    w.main.showPage (MainComponent::voicePage);
    EXPECT_FALSE (page.isVisible());
    w.main.showPage (MainComponent::sequencerPage);
    EXPECT_TRUE (w.main.mixerPanel.isVisible());
    w.clickMixerButton();
    EXPECT_FALSE (w.main.mixerPanel.isVisible());
    EXPECT_TRUE (page.pianoRoll.isVisible());
}

TEST (MixerWindow, StripClicksSelectTheLayerMoveTheMasterSliderAndOpenTheBusEffects)
{
    MixerWindow w;
    const int second = w.main.engine.addLayer();
    w.main.refreshLayerList();
    w.clickMixerButton();

    auto* track = w.strip (MixerPanel::Strip::track, second);
    ASSERT_NE (track, nullptr);
    track->nameButton.triggerClick();
    windowtest::pumpPosted();
    EXPECT_EQ (w.main.currentLayer, second);
    EXPECT_TRUE (w.strip (MixerPanel::Strip::track, second)->selected);

    // The edited layer's fader moves its Volume out knob with it.
    w.strip (MixerPanel::Strip::track, second)->fader.setValue (0.25, juce::sendNotificationSync);
    EXPECT_NEAR (getLayerParam (w.main.engine.layer (second), "volume"), 0.25, 1e-6);
    EXPECT_NEAR (w.main.controls.find ("volume")->slider->getValue(), 0.25, 1e-6);

    w.strip (MixerPanel::Strip::master, -1)->fader.setValue (0.5, juce::sendNotificationSync);
    EXPECT_NEAR (w.main.masterSlider.getValue(), 0.5, 1e-6);

    // M mutes the layer and its row in the layer list shows it.
    w.strip (MixerPanel::Strip::track, second)->muteButton.triggerClick();
    windowtest::pumpPosted();
    EXPECT_TRUE (w.main.engine.layer (second).muted.load());
    EXPECT_TRUE (w.main.layerRowControls[1].mute.getToggleState());

    w.strip (MixerPanel::Strip::sendReturn, 1)->effectsButton.triggerClick();
    windowtest::pumpPosted();
    EXPECT_EQ (w.main.page, MainComponent::masterEffectsPage);
    EXPECT_EQ (w.main.selectedBusIndex, 2);
    EXPECT_EQ (w.main.busSelector.getText(), "Send B effects");
}

TEST (MixerWindow, AGroupRenamedFromItsStripNamesItInTheBusBoxAndTheOutBoxes)
{
    ScreenInputLock screen;   // its windows go on the screen and take the focus
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    MixerWindow w;
    w.main.addToDesktop (0);
    w.main.setVisible (true);
    w.clickMixerButton();

    w.strip (MixerPanel::Strip::group, 1)->nameButton.triggerClick();
    ASSERT_TRUE (windowtest::pumpUntil ([] { return modalAlert() != nullptr; }));
    auto* alert = modalAlert();
    EXPECT_EQ (alert->getName(), "Rename the group");
    ASSERT_NE (alert->getTextEditor ("name"), nullptr);
    EXPECT_EQ (alert->getTextEditorContents ("name"), w.main.engine.groupNames[1]);
    alert->getTextEditor ("name")->setText ("  Drums  ");
    ASSERT_NE (alertButton (*alert, "Rename"), nullptr);
    alertButton (*alert, "Rename")->triggerClick();
    ASSERT_TRUE (windowtest::pumpUntil ([] { return modalAlert() == nullptr; }));
    ASSERT_TRUE (windowtest::pumpPosted());

    EXPECT_EQ (w.main.engine.groupNames[1], "Drums");
    EXPECT_EQ (w.strip (MixerPanel::Strip::group, 1)->nameButton.getButtonText(), "Drums");
    auto& out = w.strips().front()->outBox;
    EXPECT_EQ (out.getItemText (out.indexOfItemId (3)), "Drums") << "the tracks' Out lists the new name";
    EXPECT_EQ (w.main.busSelector.getItemText (w.main.busSelector.indexOfItemId (7)), "Drums effects")
        << "the Master effects page's bus box too";

    // Cancel keeps the name.
    w.strip (MixerPanel::Strip::group, 1)->nameButton.triggerClick();
    ASSERT_TRUE (windowtest::pumpUntil ([] { return modalAlert() != nullptr; }));
    modalAlert()->getTextEditor ("name")->setText ("Other");
    alertButton (*modalAlert(), "Cancel")->triggerClick();
    ASSERT_TRUE (windowtest::pumpUntil ([] { return modalAlert() == nullptr; }));
    EXPECT_EQ (w.main.engine.groupNames[1], "Drums");
    w.main.removeFromDesktop();
}

// A linked controller moving a track's volume moves its fader in the mixer shown.
TEST (MixerWindow, FadersFollowLinkedControllers)
{
    MixerWindow w;
    w.main.prepareToPlay (512, 48000.0);
    w.clickMixerButton();
    const int layer = w.main.currentLayer;
    w.main.song.midiLinks = { { 7, layer, "volume", false } };
    w.main.rebuildLinkTable();
    w.main.liveMidi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 7, 0));
    juce::AudioBuffer<float> buffer (2, 512);
    w.main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
    w.main.followLinksAndMixer();
    EXPECT_EQ (w.strip (MixerPanel::Strip::track, layer)->fader.getValue(), 0.0);
}

// While the song plays, every third tick brings the faders and the page's knobs to where
// the automation lanes took them.
TEST (MixerWindow, FadersAndKnobsFollowAutomationWhileTheSongPlays)
{
    MixerWindow w;
    w.main.prepareToPlay (512, 48000.0);
    w.clickMixerButton();
    const int layer = w.main.currentLayer;
    w.main.song.lanes[(size_t) layer] = { AutomationLane { "volume", { { 0.0, 0.2f }, { 64.0, 0.2f } } } };
    w.main.publishSong();
    w.main.playbackState.playing = true;
    juce::AudioBuffer<float> buffer (2, 512);
    w.main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
    ASSERT_NEAR (getLayerParam (w.main.engine.layer (layer), "volume"), 0.2, 1e-6);

    w.main.timerTicks = 1;
    w.main.followLinksAndMixer();
    EXPECT_NEAR (w.strip (MixerPanel::Strip::track, layer)->fader.getValue(), 0.8, 1e-6) << "not on this tick";
    w.main.timerTicks = 3;
    w.main.followLinksAndMixer();
    EXPECT_NEAR (w.strip (MixerPanel::Strip::track, layer)->fader.getValue(), 0.2, 1e-6);
    EXPECT_NEAR (w.main.controls.find ("volume")->slider->getValue(), 0.2, 1e-6);
}

/*
 * Drives the tuning, capture, sounds and voice library parts through the MainComponent that joins
 * them. Most tests write a generated sound into a scratch folder, hand it to the window or to a
 * panel's callback, and read the result from rendered audio, the edited layer or the undo state.
 * Audio is pulled with renderBlockOffline on the test's own thread, so playback advances only as
 * far as the test asks. Where a test has a ScopedHome, it is declared before the window and so
 * outlives it.
 */
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "engine/synth/WaveFrames.h"
#include "files/VoiceLibrary.h"
#include "model/LayerParamKeys.h"
#include "tests/panels/PanelTestSupport.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/TestSoundFiles.h"

namespace
{
// Reads the left channel only, as an absolute peak; a sound on the right alone would give 0.
float peakOf (const juce::AudioBuffer<float>& b) { return b.getMagnitude (0, 0, b.getNumSamples()); }
} // namespace

TEST (MainComponentPages, TheTuningPageSitsAtTheBottomAndAClickedKeyIsPickedForRetuning)
{
    MainComponent main (false);
    main.showPage (MainComponent::tuningPage);
    EXPECT_TRUE (main.tuningPageView.isVisible());
    EXPECT_FALSE (main.capturePageView.isVisible());
    EXPECT_EQ (main.tuningPageView.getBounds(), main.layout.lowerPages);
    EXPECT_EQ (main.tuningPageView.getHeight(), 216);

    // A press on the keyboard strip picks its key instead of playing it.
    const auto key = main.keyboard.getKeys()[20];
    // Aims at the middle of the key's width, 4 px above its lower edge.
    const juce::Point<float> centre (key.x + key.width / 2, key.y + key.height - 4);
    main.keyboard.mouseDown (paneltest::mouseAt (main.keyboard, centre, juce::ModifierKeys::leftButtonModifier));
    main.keyboard.mouseUp (paneltest::mouseAt (main.keyboard, centre));
    const int picked = main.keyboard.pickedKey;
    // A negative number means that no key was picked. The pick is read after the release, so it
    // has to outlast the mouse press.
    ASSERT_GE (picked, 0);
    EXPECT_TRUE (main.tuningPageView.retuneTitle.getText().startsWith ("Key " + juce::String (picked) + " ("));

    main.showPage (MainComponent::capturePage);
    EXPECT_FALSE (main.keyboard.pickMode);
    EXPECT_TRUE (main.capturePageView.isVisible());
    EXPECT_FALSE (main.tuningPageView.isVisible());
}

TEST (MainComponentPages, AnOpenedOggBecomesTheRecordingThatPlaysBackOnTopOfTheOutput)
{
    MainComponent main (false);
    testsound::ScratchFolder scratch;
    const auto file = scratch.file ("cello.ogg");
    // Two channels of 9600 samples, 0.2 s at 48000 Hz, short enough to play to its end below.
    ASSERT_TRUE (testsound::writeSound (file, testsound::sines ({ 220.0, 220.0 }, 48000.0, 9600), 48000.0));
    ASSERT_TRUE (main.openSongOrMedia (file));
    EXPECT_EQ (main.capturePageView.recording().name, "cello.ogg");

    paneltest::click (main.capturePageView.playButton);
    juce::AudioBuffer<float> block (2, 512);
    main.renderBlockOffline (block, 0, 512);
    EXPECT_GT (peakOf (block), 0.2f);
    // The button's text follows playback on the window's tick, not on the audio block.
    main.tick();
    EXPECT_EQ (main.capturePageView.playButton.getButtonText(), "Stop playing");
    // 40 blocks of 512 are 20480 samples, more than twice the recording's length, so playback has
    // ended and the position reads -1.
    for (int i = 0; i < 40; ++i)
        main.renderBlockOffline (block, 0, 512);
    EXPECT_EQ (main.capturePageView.playback().playPosition(), -1.0);
}

TEST (MainComponentPages, APreviewedSoundSoundsInTheNextBlockAndClosingThePanelStopsIt)
{
    ScopedHome home;
    MainComponent main (false);
    testsound::ScratchFolder scratch;
    const auto file = scratch.file ("hat.wav");
    // The sound lasts a full second and a block is only 256 samples, so it is still far from its
    // end when the panel closes. The silence after that comes from closing, not from the sound
    // running out.
    ASSERT_TRUE (testsound::writeSound (file, testsound::sines ({ 1000.0 }, 44100.0, 44100), 44100.0));

    paneltest::click (main.soundsButton);
    EXPECT_TRUE (main.soundsButton.getToggleState());
    EXPECT_TRUE (main.soundsPanel.isVisible());
    main.previewSound (file);
    juce::AudioBuffer<float> block (2, 256);
    main.renderBlockOffline (block, 0, 256);
    EXPECT_GT (block.getMagnitude (1, 0, 256), 0.3f) << "a mono sound on both sides";

    main.soundsPanel.onClose();
    EXPECT_FALSE (main.soundsPanel.isVisible());
    EXPECT_FALSE (main.soundsButton.getToggleState());
    main.renderBlockOffline (block, 0, 256);
    EXPECT_LT (peakOf (block), 0.01f);
}

TEST (MainComponentPages, VoicesGoIntoNewLayersUntilSixteenAndALayerSavesAsAVoice)
{
    ScopedHome home;
    MainComponent main (false);
    const auto& voices = main.libraryPanel.getVoices();
    ASSERT_FALSE (voices.empty()) << "the built-in library";
    // This refers into the panel's own list, so it is used only before the save below, which adds
    // a voice to that list.
    const auto& voice = voices.front();

    const auto before = main.engine.layerOrder().size();
    main.addVoiceAsLayer (voice);
    ASSERT_EQ (main.engine.layerOrder().size(), before + 1);
    EXPECT_EQ (main.engine.layer (main.currentLayer).name, voice.name);

    // The assert above has shown that a voice adds a layer; without that, this loop might never
    // end.
    while (main.engine.layerOrder().size() < (size_t) SoundEngine::numSlots)
        main.addVoiceAsLayer (voice);
    const int edited = main.currentLayer;
    main.addVoiceAsLayer (voice);
    EXPECT_EQ (main.engine.layerOrder().size(), (size_t) SoundEngine::numSlots);
    EXPECT_EQ (main.currentLayer, edited) << "no room changes nothing";

    // An empty name is refused, and the reason is left in lastVoiceMessage for the window to show.
    EXPECT_FALSE (main.saveLayerAsVoice ("", "Pads", ""));
    EXPECT_EQ (main.lastVoiceMessage, "The voice was not saved: the voice needs a name");
    main.engine.layer (main.currentLayer).name = "../../x";
    ASSERT_TRUE (main.saveLayerAsVoice ("../../x", "", "mine"));
    ASSERT_NE (main.libraryPanel.selectedVoice(), nullptr);
    EXPECT_EQ (main.libraryPanel.selectedVoice()->name, "../../x");
    // The voice keeps its name as typed, but its file must still lie under the user library
    // folder. Used directly as a path, "../../x" would lead two folders up and out of it.
    EXPECT_TRUE (main.libraryPanel.selectedVoice()->file.isAChildOf (userLibraryFolder()));
}

TEST (MainComponentPages, ASoundUsedAsSampleStartsWhereItFirstGetsLoud)
{
    MainComponent main (false);
    testsound::ScratchFolder scratch;
    auto tone = testsound::sines ({ 440.0 }, 48000.0, 48000);
    // Silences the first 12000 samples, 0.25 s, so the start to be found is a known position.
    std::fill (tone[0].begin(), tone[0].begin() + 12000, 0.0f);
    const auto file = scratch.file ("late.wav");
    ASSERT_TRUE (testsound::writeSound (file, tone, 48000.0));

    main.soundsPanel.onUseAsSample (file);
    // The 2 samples of tolerance are for the tone's rise: it needs a moment after sample 12000 to
    // count as loud.
    EXPECT_NEAR (main.capturePageView.recordingView.mark, 12000, 2);
    EXPECT_EQ (getLayerParam (main.engine.layer (main.currentLayer), "source"), 1.0);
    EXPECT_NE (main.engine.layer (main.currentLayer).sample.load(), nullptr);
}

TEST (MainComponentPages, AOneCycleCaptureIsASoundUndoStepAndAWavetableIsNot)
{
    MainComponent main (false);
    testsound::ScratchFolder scratch;
    auto tone = testsound::sines ({ 220.0 }, 48000.0, 96000);
    // Adds the third harmonic of 220 Hz. The wave still repeats at 220 Hz, but one cycle is no
    // longer a plain sine, so a captured frame has a shape of its own.
    for (size_t i = 0; i < tone[0].size(); ++i)
        tone[0][i] += 0.2f * std::sin (2.0f * juce::MathConstants<float>::pi * 660.0f * (float) i / 48000.0f);
    const auto file = scratch.file ("reed.wav");
    ASSERT_TRUE (testsound::writeSound (file, tone, 48000.0));
    ASSERT_TRUE (main.capturePageView.loadCaptureRecording (file));

    auto& layer = main.engine.layer (main.currentLayer);
    // A copy, since the capture overwrites the layer's frame in place and the undo is judged
    // against the old one.
    const auto before = copyWaveFrame (layer.frames, 0);
    EXPECT_FALSE (main.soundUndo.canUndo());
    ASSERT_TRUE (main.capturePageView.captureOneCycle());
    EXPECT_TRUE (main.soundUndo.canUndo());
    EXPECT_NE (copyWaveFrame (layer.frames, 0), before);
    main.undoRedoSound (false);
    EXPECT_EQ (copyWaveFrame (layer.frames, 0), before) << "the captured cycle is undone";
    EXPECT_FALSE (main.soundUndo.canUndo());

    main.capturePageView.framesKnob.setValue (4.0);
    ASSERT_TRUE (main.capturePageView.captureWavetable()) << main.capturePageView.status.getText();
    EXPECT_EQ (waveFrameCount (layer.frames), 4);
    // The undo history was already empty before this capture, so a step found here could only have
    // come from the wavetable.
    EXPECT_FALSE (main.soundUndo.canUndo()) << "a wavetable capture keeps no step";
}

// The Voice page inside the main window: its knobs following the edited layer, sound undo
// from the header, the wave editor and its tools, frames, the drum kit hook-up, and the
// Master, Bend and Mod sliders; sounds measured from what the engine renders.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "engine/synth/WaveFrames.h"
#include "model/LayerParamKeys.h"
#include "model/WaveShapes.h"
#include "tests/app/MessagePump.h"
#include "tests/support/SoundMeasure.h"
#include "tests/support/TestSoundFiles.h"

namespace
{
void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

struct VoiceRig
{
    MainComponent main { false };
    int first = 0, second = 0;

    VoiceRig()
    {
        main.setBounds (0, 0, 1400, 900);
        main.prepareToPlay (512, 48000.0);
        first = main.engine.layerOrder().front();
        second = main.engine.addLayer();
        main.selectLayer (first);
    }

    juce::Slider& knob (const char* key) { return *main.controls.find (key)->slider; }
    WaveFrame layerFrame (int index = 0) { return copyWaveFrame (main.engine.layer (main.currentLayer).frames, index); }

    // Half a second of a held A3 on the edited layer, the note's second quarter.
    std::vector<float> renderNote()
    {
        main.keysTarget = main.currentLayer;
        main.keyboardState.noteOn (1, 57, 0.8f);
        juce::AudioBuffer<float> buffer (2, 512);
        std::vector<float> out;
        for (int b = 0; b < 48; ++b)
        {
            buffer.clear();
            main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
            if (b >= 12)
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        main.keyboardState.noteOff (1, 57, 0.0f);
        return out;
    }

    juce::MouseEvent event (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
    }
};
} // namespace

TEST (VoicePageWiring, ALayerSwitchFillsTheKnobsWithoutAnUndoStep)
{
    VoiceRig rig;
    setLayerParam (rig.main.engine.layer (rig.first), "volume", 0.25);
    setLayerParam (rig.main.engine.layer (rig.second), "volume", 0.75);
    setLayerParam (rig.main.engine.layer (rig.second), "filter", 2.0);
    rig.main.selectLayer (rig.second);
    EXPECT_DOUBLE_EQ (rig.knob ("volume").getValue(), 0.75);
    EXPECT_EQ (rig.main.controls.find ("filter")->comboBox->getSelectedId(), 3);
    rig.main.selectLayer (rig.first);
    EXPECT_DOUBLE_EQ (rig.knob ("volume").getValue(), 0.25);
    EXPECT_FALSE (rig.main.soundUndo.canUndo());
    EXPECT_FALSE (rig.main.soundUndoButton.isEnabled());
    EXPECT_NEAR (getLayerParam (rig.main.engine.layer (rig.second), "volume"), 0.75, 1e-6);
}

TEST (VoicePageWiring, HeaderUndoPutsTheKnobBackOnItsLayerAndSelectsIt)
{
    VoiceRig rig;
    rig.main.selectLayer (rig.second);
    const double before = rig.knob ("cutoff").getValue();
    rig.knob ("cutoff").setValue (300.0, juce::sendNotificationSync);
    EXPECT_NEAR (getLayerParam (rig.main.engine.layer (rig.second), "cutoff"), 300.0, 1e-3);
    EXPECT_TRUE (rig.main.soundUndoButton.isEnabled());

    rig.main.selectLayer (rig.first);
    rig.main.soundUndoButton.triggerClick();
    pump();
    EXPECT_EQ (rig.main.currentLayer, rig.second);
    EXPECT_NEAR (getLayerParam (rig.main.engine.layer (rig.second), "cutoff"), before, 1e-3);
    EXPECT_NEAR (rig.knob ("cutoff").getValue(), before, 1e-3);
    EXPECT_FALSE (rig.main.soundUndoButton.isEnabled());
    EXPECT_TRUE (rig.main.soundRedoButton.isEnabled());

    rig.main.soundRedoButton.triggerClick();
    pump();
    EXPECT_NEAR (rig.knob ("cutoff").getValue(), 300.0, 1e-3);
}

// The Square tool turns the layer's sine into a square: the note's crest factor (peak over
// RMS) falls from about 1.41 to about 1.
TEST (VoicePageWiring, WaveShapesReachTheSoundInOneUndoStepEach)
{
    VoiceRig rig;
    const auto sine = rig.renderNote();
    const double sineCrest = sound::peak (sine) / sound::rms (sine);
    EXPECT_NEAR (sineCrest, std::sqrt (2.0), 0.15);

    rig.main.waveTools[3].triggerClick();
    pump();
    EXPECT_EQ (rig.layerFrame(), makeSquareFrame());
    EXPECT_EQ (rig.main.waveEditor.getFrame(), makeSquareFrame());
    const auto square = rig.renderNote();
    EXPECT_LT (sound::peak (square) / sound::rms (square), 1.2);

    // Two quick clicks make two steps: the wave tools never merge.
    rig.main.applyWaveTool (0, false);
    EXPECT_EQ (rig.main.soundUndo.undoList().size(), 2u);

    // Shift + Smooth: ten passes, one step.
    rig.main.applyWaveTool (3, false);
    const auto steps = rig.main.soundUndo.undoList().size();
    rig.main.applyWaveTool (4, true);
    auto expected = makeSquareFrame();
    for (int pass = 0; pass < 10; ++pass)
        expected = smoothFrame (expected);
    EXPECT_EQ (rig.layerFrame(), expected);
    EXPECT_EQ (rig.main.soundUndo.undoList().size(), steps + 1);
    rig.main.undoRedoSound (false);
    EXPECT_EQ (rig.layerFrame(), makeSquareFrame());
    EXPECT_EQ (rig.main.waveEditor.getFrame(), makeSquareFrame());

    // Normalise on a silent frame only takes the mean away (here: nothing).
    WaveFrame silent {};
    rig.main.storeWaveFrame (silent);
    rig.main.applyWaveTool (5, false);
    EXPECT_EQ (rig.layerFrame(), silent);

    // Spline seeds eight points from the frame; no undo step.
    rig.main.applyWaveTool (0, false);
    const auto before = rig.main.soundUndo.undoList().size();
    rig.main.waveTools[6].setToggleState (true, juce::dontSendNotification);
    rig.main.applyWaveTool (6, false);
    EXPECT_TRUE (rig.main.waveEditor.isPointMode());
    EXPECT_EQ (rig.main.waveEditor.getPoints().size(), 8u);
    EXPECT_EQ (rig.main.soundUndo.undoList().size(), before);
}

TEST (VoicePageWiring, DrawingOnTheWaveWritesTheLayersFrame)
{
    VoiceRig rig;
    auto& editor = rig.main.waveEditor;
    ASSERT_TRUE (editor.isVisible());
    ASSERT_GT (editor.getWidth(), 100);
    const float w = (float) editor.getWidth();
    editor.mouseDown (rig.event (editor, { 0.0f, editor.yOfValue (-0.5f) }));
    editor.mouseDrag (rig.event (editor, { w, editor.yOfValue (0.5f) }));
    editor.mouseUp (rig.event (editor, { w, editor.yOfValue (0.5f) }));
    const auto frame = rig.layerFrame();
    EXPECT_NEAR (frame[0], -0.5f, 1e-3f);
    EXPECT_NEAR (frame[1024], 0.0f, 2e-3f);
    EXPECT_NEAR (frame[2047], 0.5f, 1e-3f);
    EXPECT_EQ (rig.main.soundUndo.undoList().size(), 1u);
    rig.main.undoRedoSound (false);
    EXPECT_EQ (rig.layerFrame(), makeSineFrame());
}

TEST (VoicePageWiring, ASecondFrameOpensTheMorphAndFramesCountInTheLabel)
{
    VoiceRig rig;
    auto& layer = rig.main.engine.layer (rig.first);
    EXPECT_EQ (rig.main.frameLabel.getText(), "Frame 1 of 1");
    EXPECT_FALSE (rig.main.removeFrameButton.isEnabled());
    EXPECT_EQ (rig.main.waveEditor.caption, "Draw a waveform");

    rig.main.addFrameButton.triggerClick();
    pump();
    EXPECT_EQ (waveFrameCount (layer.frames), 2);
    EXPECT_EQ (rig.main.currentFrame, 1);
    EXPECT_EQ (rig.main.frameLabel.getText(), "Frame 2 of 2");
    EXPECT_TRUE (rig.main.waveEditor.caption.startsWith ("Drawing frame 2 of 2"));
    EXPECT_FLOAT_EQ (layer.morph.load(), 0.0f);
    EXPECT_FLOAT_EQ (layer.morphEnd.load(), 1.0f);
    EXPECT_DOUBLE_EQ (rig.knob ("morphend").getValue(), 1.0);
    EXPECT_TRUE (rig.main.previousFrameButton.isEnabled());
    EXPECT_FALSE (rig.main.nextFrameButton.isEnabled());

    // A third frame leaves the morph range as the user set it.
    setLayerParam (layer, "morphend", 0.0);
    rig.main.addWaveFrame();
    EXPECT_EQ (waveFrameCount (layer.frames), 3);
    EXPECT_FLOAT_EQ (layer.morphEnd.load(), 0.0f);

    // Frames step and clamp; deleting removes the frame showing.
    rig.main.previousFrameButton.triggerClick();
    pump();
    EXPECT_EQ (rig.main.currentFrame, 1);
    rig.main.showWaveFrame (40);
    EXPECT_EQ (rig.main.currentFrame, 2);
    rig.main.removeWaveFrame();
    EXPECT_EQ (waveFrameCount (layer.frames), 2);
    EXPECT_EQ (rig.main.frameLabel.getText(), "Frame 2 of 2");
}

TEST (VoicePageWiring, DeletingTheOnlyFrameKeepsItAndUndoRestoresTheSameState)
{
    VoiceRig rig;
    rig.main.applyWaveTool (2, false);
    const auto saw = rig.layerFrame();
    rig.main.removeWaveFrame();
    EXPECT_EQ (waveFrameCount (rig.main.engine.layer (rig.first).frames), 1);
    EXPECT_EQ (rig.layerFrame(), saw);
    rig.main.undoRedoSound (false);
    EXPECT_EQ (rig.layerFrame(), saw);
    EXPECT_EQ (rig.main.frameLabel.getText(), "Frame 1 of 1");
}

TEST (VoicePageWiring, ADrumKitTakesTheWaveEditorsPlace)
{
    VoiceRig rig;
    auto& drums = rig.main.drumKitEditor;
    EXPECT_FALSE (drums.isVisible());
    EXPECT_EQ (drums.getBounds(), rig.main.layout.drumKitEditor);
    rig.main.controls.find ("source")->comboBox->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.main.engine.layer (rig.first).source.load(), 2);
    EXPECT_FALSE (rig.main.waveEditor.isVisible());
    EXPECT_FALSE (rig.main.waveTools[0].isVisible());
    EXPECT_TRUE (drums.isVisible());
    EXPECT_EQ (drums.kitChooser.getSelectedId(), 1);

    // Another layer plays its wave again; the Sequencer page shows neither.
    rig.main.selectLayer (rig.second);
    EXPECT_TRUE (rig.main.waveEditor.isVisible());
    EXPECT_FALSE (drums.isVisible());
    rig.main.selectLayer (rig.first);
    rig.main.showPage (MainComponent::sequencerPage);
    EXPECT_FALSE (drums.isVisible());
    rig.main.showPage (MainComponent::voicePage);
    EXPECT_TRUE (drums.isVisible());

    // The editor's changes go to the edited layer; quick ones merge into one step.
    auto* kick = std::find_if (drums.rows.begin(), drums.rows.end(), [] (const auto& r) { return r->key == 36; })->get();
    drums.onBeforeChange();
    drums.onEdit (36, { 2.0f, 1.0f, 1.0f, 1.0f, 0.0f });
    drums.onBeforeChange();
    drums.onKitChosen (3);
    auto& layer = rig.main.engine.layer (rig.first);
    EXPECT_EQ (layer.drumKit.load(), 3);
    EXPECT_FLOAT_EQ (layer.drumEdits[36].pitch, 2.0f);
    EXPECT_EQ (rig.main.soundUndo.undoList().size(), 2u);   // the source change, then the drum edits

    // Undo and redo load the editor again from the layer.
    rig.main.undoRedoSound (false);
    EXPECT_EQ (drums.kitChooser.getSelectedId(), 1);
    EXPECT_FALSE (kick->isChanged());
    rig.main.undoRedoSound (true);
    EXPECT_EQ (drums.kitChooser.getSelectedId(), 4);
    EXPECT_FLOAT_EQ (kick->currentEdit().pitch, 2.0f);

    // Hearing a piece plays its key on channel 16 for 200 ms.
    drums.onHear (38);
    EXPECT_TRUE (rig.main.keyboardState.isNoteOn (16, 38));
    EXPECT_TRUE (windowtest::pumpUntil ([&] { return ! rig.main.keyboardState.isNoteOn (16, 38); }));
}

TEST (VoicePageWiring, MasterBendAndModReachEveryLayer)
{
    VoiceRig rig;
    rig.main.masterSlider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.main.engine.masterVolume.load(), 0.5f);

    rig.main.bendSlider.setValue (0.6, juce::sendNotificationSync);
    rig.main.modSlider.setValue (0.3, juce::sendNotificationSync);
    for (int slot = 0; slot < SoundEngine::numSlots; ++slot)
    {
        EXPECT_FLOAT_EQ (rig.main.engine.layer (slot).pitchBend.load(), 0.6f) << slot;
        EXPECT_FLOAT_EQ (rig.main.engine.layer (slot).modWheel.load(), 0.3f) << slot;
    }

    // Let go of the Bend wheel after a drag: it springs back, and every layer with it.
    auto& bend = rig.main.bendSlider;
    bend.mouseDown (rig.event (bend, { 20.0f, 40.0f }));
    bend.mouseDrag (rig.event (bend, { 20.0f, 10.0f }));
    bend.mouseUp (rig.event (bend, { 20.0f, 10.0f }));
    pump();
    EXPECT_DOUBLE_EQ (bend.getValue(), 0.0);
    for (int slot = 0; slot < SoundEngine::numSlots; ++slot)
        EXPECT_FLOAT_EQ (rig.main.engine.layer (slot).pitchBend.load(), 0.0f) << slot;
}

// The volume knob turned between two device blocks is heard in the very next block: the
// gain glides there across that block (so the step makes no click) and holds after it.
TEST (VoicePageWiring, AKnobTurnReachesTheNextBlock)
{
    VoiceRig rig;
    rig.main.keysTarget = rig.main.currentLayer;
    rig.main.keyboardState.noteOn (1, 57, 0.8f);
    juce::AudioBuffer<float> buffer (2, 512);
    const auto block = [&]
    {
        buffer.clear();
        rig.main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
        return sound::rms (buffer.getReadPointer (0), 512);
    };
    for (int b = 0; b < 20; ++b)
        block();
    const double loud = block();
    ASSERT_GT (loud, 0.01);
    rig.knob ("volume").setValue (0.1, juce::sendNotificationSync);   // from 0.8
    EXPECT_LT (block(), loud * 0.7);
    EXPECT_LT (sound::rms (buffer.getReadPointer (0) + 384, 128), loud * 0.4);
    EXPECT_NEAR (block() / loud, 0.125, 0.03);
}

TEST (VoicePageWiring, AWaveSavedAndLoadedComesBackAsTheFrameShowing)
{
    VoiceRig rig;
    const testsound::ScratchFolder folder;
    const auto file = folder.file ("saw.wav");
    rig.main.applyWaveTool (2, false);
    ASSERT_TRUE (rig.main.saveWaveFrameFile (file));
    rig.main.applyWaveTool (0, false);
    const auto steps = rig.main.soundUndo.undoList().size();
    ASSERT_TRUE (rig.main.loadWaveFrameFile (file));
    const auto loaded = rig.layerFrame();
    double error = 0.0;
    const auto saw = makeSawFrame();
    for (size_t i = 10; i < saw.size() - 10; ++i)
        error = std::max (error, (double) std::abs (loaded[i] - saw[i]));
    EXPECT_LT (error, 0.05);
    EXPECT_EQ (rig.main.waveEditor.getFrame(), loaded);
    EXPECT_EQ (rig.main.soundUndo.undoList().size(), steps + 1);

    // A file that is not sound changes nothing.
    const auto text = folder.file ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not a sound"));
    EXPECT_FALSE (rig.main.loadWaveFrameFile (text));
    EXPECT_EQ (rig.layerFrame(), loaded);
    EXPECT_EQ (rig.main.soundUndo.undoList().size(), steps + 1);
}

// An opened song brings its own layers into the slots: no sound step or pick of the
// previous song's layers is left to land on them.
TEST (VoicePageWiring, OpeningASongForgetsTheSoundStepsAndPicks)
{
    VoiceRig rig;
    const testsound::ScratchFolder folder;
    const auto file = folder.file ("tune.sorvelin");
    ASSERT_TRUE (rig.main.writeSongFile (file));

    rig.main.clickLayerRow (1, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    rig.knob ("cutoff").setValue (300.0, juce::sendNotificationSync);
    ASSERT_TRUE (rig.main.soundUndo.canUndo());
    ASSERT_TRUE (rig.main.openSongOrMedia (file));
    EXPECT_FALSE (rig.main.soundUndo.canUndo());
    EXPECT_FALSE (rig.main.soundUndoButton.isEnabled());
    EXPECT_EQ (rig.main.pickedLayers, (std::set<int> { rig.main.currentLayer }));
}

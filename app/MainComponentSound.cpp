// The sound of the edited layer on screen: the knob pages' bindings filled from it, sound
// undo and redo, the Voice page's wave editor and tools, its frames, the drum kit editor
// in the wave editor's place, and the Master, Bend and Mod sliders.
#include "app/MainComponent.h"
#include "engine/analysis/WaveFrameFile.h"
#include "engine/synth/WaveFrames.h"
#include "model/LayerParamKeys.h"
#include "model/WaveShapes.h"
#include "pages/VoicePage.h"

namespace
{
// The values are the tools' places in waveTools and waveToolTips, so a new tool must take the same
// place in all three.
enum WaveTool { sineTool = 0, triangleTool, sawTool, squareTool, smoothTool, normaliseTool, splineTool, saveTool, loadTool };

const char* const waveToolTips[] = {
    "", "", "", "",
    "Round off the wave's sharp corners",
    "Centre the wave and turn it up so its peak is full height",
    "Draw the wave as a smooth curve through points: click to add one, drag to move it, double-click or right-click to remove it",
    "Save this wave (the frame showing) as a .wav",
    "Load a .wav, .aif or .flac as this wave's frame",
};

} // namespace

void MainComponent::wireVoicePage()
{
    buildVoicePage (controls);

    // The header's sound undo and redo.
    soundUndoButton.setTooltip ("Undo the last change to the sound: a knob, a drawing, a shape, the kit (Ctrl + Z)");
    soundRedoButton.setTooltip ("Redo (Ctrl + Y)");
    soundUndoButton.onClick = [this] { undoRedoSound (false); };
    soundRedoButton.onClick = [this] { undoRedoSound (true); };
    // Both buttons start greyed, as there is nothing to step to yet.
    soundUndoChanged (false, false);

    // The wave editor and its tools.
    addAndMakeVisible (waveEditor);
    waveEditor.onBeforeEdit = [this] { pushSoundUndo ({}); };
    // The layer and frame are looked up when the drawing changes, not when this is wired, so the
    // edit lands in the frame on screen.
    waveEditor.onFrameChanged = [this] (const WaveFrame& f) { replaceWaveFrame (engine.layer (currentLayer).frames, currentFrame, f); };
    // The tips have nine entries, one for each WaveTool value, so waveTools must not be longer
    // than that.
    for (size_t i = 0; i < waveTools.size(); ++i)
    {
        waveTools[i].setTooltip (waveToolTips[i]);
        waveTools[i].onClick = [this, i] { applyWaveTool ((int) i, juce::ModifierKeys::currentModifiers.isShiftDown()); };
    }
    // A click flips the button's state before onClick runs, and applyWaveTool reads that new state
    // to turn point mode on or off.
    waveTools[splineTool].setClickingTogglesState (true);
    addFrameButton.setTooltip ("Add a copy of this frame after it, to draw a variation on (a wavetable)");
    removeFrameButton.setTooltip ("Delete this frame");
    previousFrameButton.onClick = [this] { showWaveFrame (currentFrame - 1); };
    nextFrameButton.onClick = [this] { showWaveFrame (currentFrame + 1); };
    addFrameButton.onClick = [this] { addWaveFrame(); };
    removeFrameButton.onClick = [this] { removeWaveFrame(); };

    addChildComponent (drumKitEditor);
    bindDrumKitEditor (drumKitEditor, drumKitLink);

    // Master, Bend and Mod.
    masterSlider.onValueChange = [this] { engine.masterVolume.store ((float) masterSlider.getValue()); };
    bendSlider.setValue (0.0, juce::dontSendNotification);
    bendSlider.setTooltip ("Pitch bend: drag up or down, it springs back. How far: Bend range on the Voice page");
    modSlider.setTooltip ("Vibrato: drag up for more. How fast: Vib rate; how much more: Wheel vib (Voice page)");
    // The slider is sent back with a notification, so onValueChange runs and the engine's bend
    // returns to zero as well, not just the picture.
    bendSlider.onDragEnd = [this] { bendSlider.setValue (0.0, juce::sendNotificationAsync); };
    // Either wheel sends both values, because the engine call takes the pair: moving Mod passes on
    // the Bend that is set now.
    for (auto* wheel : { &bendSlider, &modSlider })
        wheel->onValueChange = [this] { engine.setLayersBendAndMod ((float) bendSlider.getValue(), (float) modSlider.getValue()); };
}

void MainComponent::showReplacedState (int editedSlot)
{
    // Shown without a notification, since the value came from the engine and needs no writing
    // back.
    masterSlider.setValue (engine.masterVolume.load(), juce::dontSendNotification);
    refreshEffectBusChoices();
    tuningPageView.showTuning();
    // The layer's controls, frame, name and tools, the layer list and the effects header.
    selectLayer (editedSlot);
    refreshBoundControls (true);
}

void MainComponent::boundControlsRefreshed (bool buses)
{
    // Acts only when the controls just refreshed are the ones on this page: the buses' on the
    // master effects page, the layer's on the others.
    if (buses == (page == masterEffectsPage))
    {
        if (spoolPanel.isVisible())
            spoolPanel.refreshFromParams();
        if (fxOrderPanel.isVisible())
            fxOrderPanel.refresh();
    }
    refreshSpoolButton();
}

void MainComponent::refreshLayerControls()
{
    controls.refreshBoundControls (false);
    {
        // Marks the controls as being filled by code until this block ends; the setter puts the
        // old value back by itself.
        const juce::ScopedValueSetter<bool> filling (controls.updatingControlsFlag(), true);
        currentFrame = 0;
        showWaveFrame (0);
        layerNameLabel.setText (engine.layer (currentLayer).name, juce::dontSendNotification);
        refreshSourceControls();
        layerScopeBefore.clear();
        layerScopeAfter.clear();
        layerScopeBefore.repaint();
        layerScopeAfter.repaint();
    }
    refreshLayerList();
    refreshEffectsHeader();
}

void MainComponent::refreshSourceControls()
{
    const auto& layer = engine.layer (currentLayer);
    // Source 2 is the drum kit. The wave editor and the kit editor share one place, so at most one
    // is visible, and on the Sequencer page neither is.
    const bool drums = layer.source.load() == 2;
    const bool wave = page != sequencerPage && ! drums;
    waveEditor.setVisible (wave);
    for (auto& tool : waveTools)
        tool.setVisible (wave);
    for (auto* c : std::initializer_list<juce::Component*> { &previousFrameButton, &nextFrameButton, &addFrameButton,
                                                             &removeFrameButton, &frameLabel })
        c->setVisible (wave);
    drumKitEditor.setVisible (page != sequencerPage && drums);
    if (drums)
        loadDrumKitEditor (drumKitEditor, layer);
}

// Takes any index and clamps it, so the previous and next buttons and the callers after an insert
// or a delete can pass one that is out of range.
void MainComponent::showWaveFrame (int n)
{
    auto& frames = engine.layer (currentLayer).frames;
    // At least 1, so that the clamp below has a valid range even when the layer holds no frames.
    const int count = juce::jmax (1, waveFrameCount (frames));
    n = juce::jlimit (0, count - 1, n);
    currentFrame = n;
    waveEditor.setFrame (copyWaveFrame (frames, n));
    // Frames count from 0 in the code and from 1 on screen: n = 0 with three frames reads "1 of
    // 3".
    const auto shown = juce::String (n + 1) + " of " + juce::String (count);
    frameLabel.setText ("Frame " + shown, juce::dontSendNotification);
    waveEditor.caption = count < 2 ? juce::String ("Draw a waveform")
                                   : "Drawing frame " + shown + "   (a note morphs from frame to frame: see Morph on the Voice page)";
    waveEditor.repaint();
    previousFrameButton.setEnabled (n > 0);
    nextFrameButton.setEnabled (n < count - 1);
    addFrameButton.setEnabled (count < maxWaveFrames);
    removeFrameButton.setEnabled (count > 1);
}

void MainComponent::pushSoundUndo (const juce::String& key)
{
    soundUndo.push (key);
}

void MainComponent::undoRedoSound (bool redo)
{
    soundUndo.undoRedo (redo);
}

void MainComponent::soundUndoChanged (bool canUndo, bool canRedo)
{
    soundUndoButton.setEnabled (canUndo);
    soundRedoButton.setEnabled (canRedo);
}

void MainComponent::selectEffectBus (int busIndex)
{
    // The selector's ids are one above the bus index, because a ComboBox uses id 0 for nothing
    // selected.
    selectedBusIndex = juce::jlimit (0, SoundEngine::numBuses - 1, busIndex);
    busSelector.setSelectedId (selectedBusIndex + 1, juce::dontSendNotification);
    soundUndo.forgetKey();
    controls.refreshBoundControls (true);
    refreshEffectsHeader();
}

//==============================================================================
void MainComponent::applyWaveTool (int tool, bool shift)
{
    const auto& showing = waveEditor.getFrame();
    switch (tool)
    {
        case sineTool:      storeWaveFrame (makeSineFrame()); break;
        case triangleTool:  storeWaveFrame (makeTriangleFrame()); break;
        case sawTool:       storeWaveFrame (makeSawFrame()); break;
        case squareTool:    storeWaveFrame (makeSquareFrame()); break;
        case smoothTool:
        {
            auto smoothed = showing;
            // With Shift held the smoothing runs ten times, each pass working on the result of the
            // one before, and still makes a single undo step.
            for (int pass = 0; pass < (shift ? 10 : 1); ++pass)
                smoothed = smoothFrame (smoothed);
            storeWaveFrame (smoothed);
            break;
        }
        case normaliseTool: storeWaveFrame (removeFrameOffset (showing)); break;
        case splineTool:
            waveEditor.setPointMode (waveTools[splineTool].getToggleState());
            waveEditor.repaint();
            break;
        case saveTool:
        case loadTool:
        {
            const bool save = tool == saveTool;
            fileChooserValue = std::make_unique<juce::FileChooser> (save ? "Save waveform" : "Load waveform",
                                                                    juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                                    save ? "*.wav" : "*.wav;*.aif;*.aiff;*.flac");
            const int flags = save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                   : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
            juce::Component::SafePointer<MainComponent> safe (this);
            fileChooserValue->launchAsync (flags, [safe, save] (const juce::FileChooser& chooser)
            {
                auto file = chooser.getResult();
                if (safe == nullptr || file == juce::File())
                    return;
                // The chosen name gets .wav in place of another extension: both "lead" and
                // "lead.aif" become "lead.wav".
                if (save && ! file.hasFileExtension ("wav"))
                    file = file.withFileExtension ("wav");
                const bool done = save ? safe->saveWaveFrameFile (file) : safe->loadWaveFrameFile (file);
                if (! done)
                    safe->showAlert (juce::MessageBoxIconType::WarningIcon, save ? "Save failed" : "Load failed",
                                     (save ? "Could not write " : "Could not read a waveform from ") + file.getFullPathName());
            });
            break;
        }
        default: break;
    }
}

// The undo step comes first so that it holds the old wave. The editor and the layer are then both
// given the new one, as neither updates the other here.
void MainComponent::storeWaveFrame (const WaveFrame& samples)
{
    pushSoundUndo ({});
    waveEditor.setFrame (samples);
    waveEditor.repaint();
    replaceWaveFrame (engine.layer (currentLayer).frames, currentFrame, samples);
}

bool MainComponent::loadWaveFrameFile (const juce::File& file)
{
    const auto cycle = readSingleCycleFile (file);
    // A file that can't be read as a wave leaves the frame as it is and adds no undo step.
    if (! cycle.has_value())
        return false;
    storeWaveFrame (*cycle);
    return true;
}

bool MainComponent::saveWaveFrameFile (const juce::File& file) const
{
    // Writes what the editor shows, which is the current frame of the edited layer.
    return writeMonoWav (file, waveEditor.getFrame());
}

void MainComponent::addWaveFrame()
{
    pushSoundUndo ({});
    auto& layer = engine.layer (currentLayer);
    // The copy goes in right after the frame showing, so later frames move up by one.
    insertWaveFrame (layer.frames, currentFrame + 1, copyWaveFrame (layer.frames, currentFrame));
    // A second frame with the morph range closed opens it, so a note sweeps from the
    // first frame to the new one.
    if (waveFrameCount (layer.frames) == 2 && std::abs (layer.morph.load() - layer.morphEnd.load()) < 1.0e-4f)
    {
        // Two frames here means the layer had one, so the current frame was 0.
        // refreshLayerControls sets it to 0 again, and the call at the end still lands on the new
        // frame, 1.
        setLayerParam (layer, "morph", 0.0);
        setLayerParam (layer, "morphend", 1.0);
        refreshLayerControls();
    }
    showWaveFrame (currentFrame + 1);
}

void MainComponent::removeWaveFrame()
{
    pushSoundUndo ({});
    auto& frames = engine.layer (currentLayer).frames;
    // The last remaining frame is kept. The leading :: picks the free function, since this method
    // has the same name.
    if (waveFrameCount (frames) >= 2)
        ::removeWaveFrame (frames, currentFrame);
    // The index now names the frame that followed the deleted one. After deleting the last of
    // three (index 2), two are left and showWaveFrame clamps it to 1.
    showWaveFrame (currentFrame);
}

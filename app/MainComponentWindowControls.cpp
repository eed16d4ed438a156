// The main window's own controls: building them, the layer list's rows and the live
// views fed from the audio thread.
#include "app/MainComponent.h"
#include "panels/PanelColours.h"

namespace
{
const juce::Colour accentColour (0xff2f6fa8);

const char* const pageNames[] = { "Voice", "Layer effects", "Master effects", "Tuning", "Capture", "Sequencer" };
const char* const pageIcons[] = { "voice", "fx", "master", "tuning", "capture", "sequencer" };
const char* const waveToolNames[] = { "Sine", "Triangle", "Saw", "Square", "Smooth", "Normalise", "Spline", "Save...", "Load..." };
const char* const waveToolIcons[] = { "sine", "triangle", "saw", "square", "smooth", "normalise", "spline", "save", "load" };
const char* const scopeLabels[] = { "Layer, before its effects", "Layer, after its effects",
                                    "All layers, before master effects", "Master output" };

void setIcon (juce::Component& c, const char* icon)
{
    c.getProperties().set ("icon", juce::String (icon));
}

// Moves what waits in the queue into the scope (null: dropped, so the queue never fills).
void drainInto (SampleFifo& fifo, Scope* scope)
{
    // A feed no scope shows is emptied without copying: while a song plays, copying out
    // every layer's samples was a fifth of the tick's own work.
    if (scope == nullptr)
    {
        fifo.discardAll();
        return;
    }
    // The samples go from the queue's own memory into the scope, without a copy between.
    fifo.readInPlace ([scope] (const float* samples, int n) { scope->pushSamples (samples, n); });
}
} // namespace

void MainComponent::buildWindowControls()
{
    // The header row.
    for (auto* c : std::initializer_list<juce::Component*> { &newButton, &audioMidiButton, &saveButton, &openButton,
                                                             &libraryButton, &soundsButton, &soundUndoButton,
                                                             &soundRedoButton, &uiScaleBox, &uiScaleLabel, &loadLabel,
                                                             &holdToggle, &holdSlider })
        addAndMakeVisible (c);
    addChildComponent (resetPageButton);
    setIcon (openButton, "load");
    setIcon (saveButton, "save");
    setIcon (libraryButton, "library");
    setIcon (soundsButton, "load");
    setIcon (soundUndoButton, "undo");
    setIcon (soundRedoButton, "redo");
    uiScaleLabel.setJustificationType (juce::Justification::centredRight);
    loadLabel.setFont (juce::Font (12.0f));
    loadLabel.setJustificationType (juce::Justification::centredRight);
    // The readout's figure changes by itself; painting its own piece of the header's
    // background spares the window beneath a paint each time.
    loadLabel.setColour (juce::Label::backgroundColourId, PanelColours::background);
    loadLabel.setOpaque (true);

    holdToggle.setClickingTogglesState (true);
    holdSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    holdSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 70, 22);
    holdSlider.setRange (1.0, 20000.0, 0.01);
    holdSlider.setSkewFactorFromMidPoint (440.0);
    holdSlider.setValue (110.0, juce::dontSendNotification);
    holdLabel.attachToComponent (&holdSlider, true);

    // The layer column.
    layersLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    addAndMakeVisible (layersLabel);
    for (auto* b : { &addLayerButton, &duplicateButton, &removeButton, &layerUpButton, &layerDownButton })
        addAndMakeVisible (b);
    setIcon (layerUpButton, "up");
    setIcon (layerDownButton, "down");
    for (auto& row : layerRowControls)
    {
        row.mute.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffb84a3a));
        row.solo.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffc9a227));
        row.name.setColour (juce::TextButton::buttonOnColourId, accentColour);
        row.meter.horizontal = true;
        for (auto* c : std::initializer_list<juce::Component*> { &row.name, &row.mute, &row.solo, &row.meter })
            addChildComponent (c);
    }
    layerNameLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    addAndMakeVisible (layerNameLabel);

    // The page tabs.
    for (int i = 0; i < numPages; ++i)
    {
        auto& tab = pageTabs[(size_t) i];
        tab.setButtonText (pageNames[i]);
        tab.setColour (juce::TextButton::buttonOnColourId, accentColour);
        setIcon (tab, pageIcons[i]);
        tab.onClick = [this, i] { showPage (i); };
        addAndMakeVisible (tab);
    }

    // The page area's fixed parts.
    for (size_t i = 0; i < waveTools.size(); ++i)
    {
        waveTools[i].setButtonText (waveToolNames[i]);
        setIcon (waveTools[i], waveToolIcons[i]);
        addAndMakeVisible (waveTools[i]);
    }
    setIcon (previousFrameButton, "prev");
    setIcon (nextFrameButton, "next");
    setIcon (addFrameButton, "add");
    setIcon (removeFrameButton, "remove");
    for (auto* b : { &previousFrameButton, &nextFrameButton, &addFrameButton, &removeFrameButton })
        addAndMakeVisible (b);
    frameLabel.setFont (juce::Font (12.0f));
    frameLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (frameLabel);

    Scope* scopes[] = { &layerScopeBefore, &layerScopeAfter, &preMasterScope, &masterScope };
    for (int i = 0; i < 4; ++i)
    {
        scopes[i]->label = scopeLabels[i];
        addAndMakeVisible (scopes[i]);
    }
    addAndMakeVisible (layerMeter);
    addAndMakeVisible (masterMeter);

    effectsHeader.setFont (juce::Font (14.0f, juce::Font::bold));
    effectsHeader.setJustificationType (juce::Justification::centredLeft);
    spoolButton.setColour (juce::TextButton::buttonOnColourId, accentColour);
    for (auto* c : std::initializer_list<juce::Component*> { &effectsHeader, &busSelector, &spoolButton, &orderButton, &pluginsButton })
        addChildComponent (c);

    // The master column and the keyboard strip's wheels.
    addAndMakeVisible (masterLabel);
    masterSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    masterSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);
    masterSlider.setRange (0.0, 1.5, 0.001);
    masterSlider.setValue (1.0, juce::dontSendNotification);
    addAndMakeVisible (masterSlider);
    for (auto* wheel : { &bendSlider, &modSlider })
    {
        wheel->setSliderStyle (juce::Slider::LinearVertical);
        wheel->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        addAndMakeVisible (wheel);
    }
    bendSlider.setRange (-1.0, 1.0, 0.001);
    modSlider.setRange (0.0, 1.0, 0.001);
    for (auto* label : { &bendLabel, &modLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
    }

    // Controls start disabled; each is enabled where its command is wired up (the header,
    // the effects pages, the side panels), so none is ever clickable while it does nothing.
    for (auto* c : std::initializer_list<juce::Component*> {
             &newButton, &audioMidiButton, &saveButton, &openButton, &libraryButton, &soundsButton,
             &resetPageButton, &uiScaleBox, &busSelector, &spoolButton, &orderButton, &pluginsButton })
        c->setEnabled (false);
}

void MainComponent::refreshLiveViews()
{
    const auto order = engine.layerOrder();
    for (int slot : order)
    {
        auto& layer = engine.layer (slot);
        const bool edited = slot == currentLayer;
        drainInto (layer.synth.scopeFeed, edited ? &layerScopeBefore : nullptr);
        drainInto (layer.scopeFeed, edited ? &layerScopeAfter : nullptr);
    }
    drainInto (engine.preMasterFeed, &preMasterScope);
    drainInto (engine.postMasterFeed, &masterScope);

    keyboard.refreshSounding();

    const auto& edited = engine.layer (currentLayer);
    layerMeter.setLevels (edited.peak.load(), edited.rms.load());
    masterMeter.setLevels (engine.postMasterPeak.load(), engine.postMasterRms.load());
    for (size_t r = 0; r < order.size() && r < layerRowControls.size(); ++r)
    {
        const auto& layer = engine.layer (order[r]);
        layerRowControls[r].meter.setLevels (layer.peak.load(), layer.rms.load());
    }
}

/*
 * Builds an editor from a processor's parameter list, one row per parameter that is not an
 * emulated MIDI controller. Moving a slider writes straight to its parameter, and a timer running
 * ten times a second copies the parameters' values back into the sliders. Both directions use the
 * 0 to 1 value, and the copy back sends no notification, so it does not return to the parameter as
 * a new edit.
 */
#include "plugins/PluginParameterEditor.h"

namespace
{
constexpr int rowHeight = 28;
constexpr int nameWidth = 160;
} // namespace

// Both tests must hold: an automatable setting whose name starts with "MIDI CC " stays in the
// list.
bool isEmulatedMidiController (const juce::AudioProcessorParameter& parameter)
{
    return ! parameter.isAutomatable() && parameter.getName (64).startsWith ("MIDI CC ");
}

struct PluginParameterEditor::Row
{
    // The callbacks below capture `this`, so a row must keep its address; the unique_ptr in `rows`
    // ensures that while the vector grows.
    explicit Row (juce::AudioProcessorParameter& p) : parameter (p)
    {
        name.setText (p.getName (64), juce::dontSendNotification);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 90, rowHeight - 6);
        slider.setRange (0.0, 1.0);
        slider.textFromValueFunction = [this] (double v) { return parameter.getText ((float) v, 16) + parameter.getLabel(); };
        slider.setValue (p.getValue(), juce::dontSendNotification);
        // The two gesture calls bracket a drag, so a host can tell one continuous movement from
        // separate changes.
        slider.onDragStart = [this] { parameter.beginChangeGesture(); };
        slider.onDragEnd = [this] { parameter.endChangeGesture(); };
        slider.onValueChange = [this] { parameter.setValueNotifyingHost ((float) slider.getValue()); };
    }

    juce::AudioProcessorParameter& parameter;
    juce::Label name;
    juce::Slider slider;
};

PluginParameterEditor::PluginParameterEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
{
    for (auto* parameter : p.getParameters())
        if (parameter != nullptr && ! isEmulatedMidiController (*parameter))
        {
            rows.push_back (std::make_unique<Row> (*parameter));
            list.addAndMakeVisible (rows.back()->name);
            list.addAndMakeVisible (rows.back()->slider);
        }

    // The false leaves ownership with this editor: `list` is a member and the viewport must not
    // delete it.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    setResizable (true, false);
    // Ten rows give 10 * 28 + 16 = 296; one row gives 44, raised to 60, and thirty give 856, cut
    // to 600 and scrolled. Setting the size runs resized(), so the rows must exist by now.
    setSize (420, juce::jlimit (60, 600, (int) rows.size() * rowHeight + 16));
    startTimerHz (10);
}

PluginParameterEditor::~PluginParameterEditor()
{
    stopTimer();
}

void PluginParameterEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1f25));
    if (rows.empty())
    {
        g.setColour (juce::Colours::lightgrey);
        g.setFont (15.0f);
        g.drawFittedText ("This plugin has no settings to show.", getLocalBounds().reduced (8), juce::Justification::centred, 2);
    }
}

void PluginParameterEditor::resized()
{
    viewport.setBounds (getLocalBounds().reduced (4));
    // Asked only after the viewport has its new bounds, since the answer depends on them.
    const int width = viewport.getMaximumVisibleWidth();
    list.setSize (width, (int) rows.size() * rowHeight);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int y = (int) i * rowHeight;
        rows[i]->name.setBounds (0, y, nameWidth, rowHeight);
        rows[i]->slider.setBounds (nameWidth, y, juce::jmax (0, width - nameWidth), rowHeight);
    }
}

// Follows changes the plugin or its host make, except while the user drags.
void PluginParameterEditor::timerCallback()
{
    for (auto& row : rows)
        if (! row->slider.isMouseButtonDown())
            row->slider.setValue (row->parameter.getValue(), juce::dontSendNotification);
}

#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>
#include "recorder/RecorderHost.h"

// Scripts name the window's controls by short names (sine, seqplay, lib:play, cutoff),
// compared without regard to case. The pure half of the lookup turns a name into what it
// refers to; the other half asks the window for the control.

// The canonical name of a fixed control of the window ("normalize" gives "normalise"),
// or empty when the name is none of them.
juce::String fixedControlName (const juce::String& lowerName);

// The same for the fixed sliders ("reference" gives "basehz", "drone" "frequency").
juce::String fixedSliderName (const juce::String& lowerName);

// A name of the layer list: "layer", "mute" or "solo" and a number of digits only. The row
// is 0..15, or -1 when the number names no row (the search then ends there).
struct LayerRowName
{
    int column = 0;   // 0 the name, 1 mute, 2 solo
    int row = -1;
};
std::optional<LayerRowName> layerRowName (const juce::String& lowerName);

// Whether the rest of an "fxorder_" name is one the effect order panel has: reset, close,
// or up / down followed by a row number 1..11.
bool isFxOrderControlName (const juce::String& rest);

// A page control's script name: its own, else its setting key, with "master_" in front
// for the Master effects page's.
juce::String bindingScriptName (const ControlBinding& binding);

// Any control by name; null when none.
juce::Component* findControlByName (RecorderHost& host, const juce::String& name);
juce::Slider* findSliderByName (RecorderHost& host, const juce::String& name);
juce::ComboBox* findComboBoxByName (RecorderHost& host, const juce::String& name);

// Presses the named button as a click would: a toggle flips with its handlers run at once,
// another button runs its click handler. "save", "load" and "settings" are refused (they
// would open dialogs); "hold" flips the hold and applies it. False when nothing was pressed
// (no such button, or it is hidden or disabled).
bool clickControlByName (RecorderHost& host, const juce::String& name);

// The centre of the named control in the window's coordinates; `otherwise` when there is none.
juce::Point<float> controlCentre (RecorderHost& host, const juce::String& name, juce::Point<float> otherwise);

// A slider's thumb in its parent's coordinates.
juce::Point<float> sliderThumbPoint (const juce::Slider& slider);

// A slider's thumb in the window's coordinates.
juce::Point<float> sliderThumbInWindow (RecorderHost& host, const juce::Slider& slider);

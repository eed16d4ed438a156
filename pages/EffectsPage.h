#pragma once
#include "pages/ControlBindings.h"

class SoundEngine;

// The knobs of the Layer effects page (1) and the Master effects page (2): the eleven
// effect groups in three rows, each with its on/off switch in its heading's place except
// the Sidechain. Page 2's bindings address the selected bus.
void buildEffectsPage (ControlBindings& bindings, int page);

// "Master" for 0 (and anything outside 1..8), "Send A" to "Send D" for 1 to 4, the group's
// own name for 5 to 8.
juce::String effectBusName (const SoundEngine& engine, int bus);

// The coloured line above the effects pages' knobs, saying what they edit.
juce::String effectsHeaderText (const SoundEngine& engine, int page, int bus, const juce::String& layerName);

// "Spool: on" or "Spool: off", then "  (close)" while its panel shows, else "...".
juce::String spoolButtonText (bool on, bool panelOpen);

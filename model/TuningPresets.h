#pragma once
#include <juce_core/juce_core.h>

// The names of the 14 built-in tunings, in the order the preset box lists them.
juce::StringArray tuningPresetNames();

// The scale text of the preset whose name begins the given name; 12 equal for a name
// that matches none.
juce::String tuningPresetText (const juce::String& name);

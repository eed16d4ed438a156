#pragma once
#include <juce_core/juce_core.h>

// The 28 settings of one Spool preset (index limited to 0 ... 11) by setting key, in the
// order spool_on, spool_mode, spool_sync, spool_division (integers), then the 24 float
// settings from spool_slicems to spool_output (doubles widened from the presets' floats).
juce::NamedValueSet spoolPresetProperties (int index);

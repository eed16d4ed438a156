#pragma once
#include <juce_core/juce_core.h>
#include "model/LayerSettings.h"

// Reading and writing a layer's 135 settings by key, and the set of named values that forms
// a layer's "values" in project, instrument and voice files (also undo steps, duplicating
// and resetting a layer, applying a library voice).
//
// Keys match character for character, case included. Values cross as doubles: an int field
// takes the nearest integer, halves away from zero; a float field the nearest float. Each
// value is first held within its control's range (SettingRanges.h: NaN gives the default);
// nothing else is done: whatever depends on a setting reads it when it runs
// (the drum kit, for one, is rebuilt only when a caller asks). A key that names no setting
// is not an error.

// Stores the value into the field named by the key (any of the 135) with an atomic store;
// true when the key named a field, false (nothing changed) otherwise. Lock-free and
// allocation-free. Audio thread (automation lanes, MIDI controller links) and message thread.
bool setLayerParam (LayerSettings& layer, const juce::String& key, double value) noexcept;

// The field's value as a double; 0.0 for a key that names no field. Lock-free and
// allocation-free. Audio thread and message thread.
double getLayerParam (const LayerSettings& layer, const juce::String& key) noexcept;

// A new set of 135 properties in key order, each holding a double (int settings too).
// Message thread.
juce::NamedValueSet layerParamsToVar (const LayerSettings& layer);

// For each of the 135 keys in order that the set holds, stores its value (converted by
// juce::var, then as above); keys the set lacks keep their values, properties of other
// names are ignored. Message thread.
void layerParamsFromVar (LayerSettings& layer, const juce::NamedValueSet& values);

// Copies all 135 settings of one layer to another through the named-value form; the
// target's Spool hold switch and request counters stay as they were. Message thread.
void copyLayerParams (const LayerSettings& source, LayerSettings& target);

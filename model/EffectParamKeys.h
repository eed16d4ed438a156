#pragma once
#include <juce_core/juce_core.h>
#include "model/EffectParams.h"

// Reading and writing one effect chain's settings by key, and the set of named values that
// the files, undo steps and copies between records use. These work on one record and know
// nothing of buses or layers: a caller that addresses a bus picks the record and passes the
// bare key (any "@master" suffix is the caller's business and names no field here).
//
// Keys are the 92 keys of EffectParams, matched character for character, case included.
// Values cross as doubles: an int field takes the nearest integer, halves away from zero;
// a float field the nearest float. Every value is first held within its control's range
// (SettingRanges.h: NaN gives the default), so no caller, file or lane can store one the
// control does not offer. A key that names no field is not an error.

// Stores the value into the field named by the key with an atomic store; true when the key
// named a field, false (and nothing changed) otherwise. Lock-free and allocation-free.
// Audio thread (automation lanes, MIDI controller links) and message thread.
bool setEffectParam (EffectParams& params, const juce::String& key, double value) noexcept;

// The field's value as a double; 0.0 for a key that names no field. Lock-free and
// allocation-free. Audio thread and message thread.
double getEffectParam (const EffectParams& params, const juce::String& key) noexcept;

// A new set of 92 properties, one per key in walk order, each holding a double (int settings
// too). The three keyless Spool fields are not in it. Message thread.
juce::NamedValueSet effectParamsToVar (const EffectParams& params);

// Stores each property of the set whose name is a key into its field, rounded as
// setEffectParam rounds, the value converted by juce::var (a boolean gives 0 or 1, text
// its numeric reading).
// Properties that are not keys are skipped; keys absent from the set leave their fields
// unchanged. Message thread.
void effectParamsFromVar (EffectParams& params, const juce::NamedValueSet& values);

// Copies the 92 keyed settings of one record into another through the named-value form,
// the program's one way of copying settings; the target's hold switch and request counters
// stay as they were. Message thread.
void copyEffectParams (const EffectParams& source, EffectParams& target);

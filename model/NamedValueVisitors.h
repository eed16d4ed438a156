#pragma once
#include <juce_core/juce_core.h>
#include "model/SettingField.h"

// The two visitors that turn settings into a set of named values and back, for
// visitEffectParams and visitLayerParams. Both allocate: message thread only.

// Each visited field becomes a property named by its key holding a double: a float field
// widened to double, an int field converted to double as well (1 is stored as 1.0).
struct ToVarVisitor
{
    juce::NamedValueSet& values;

    void visitInt (const char* key, const std::atomic<int>& field)
    {
        values.set (juce::Identifier (key), juce::var ((double) field.load()));
    }

    void visitFloat (const char* key, const std::atomic<float>& field)
    {
        values.set (juce::Identifier (key), juce::var ((double) field.load()));
    }
};

// For each visited key that the set holds, its value taken as a double (juce::var's own
// conversion: a boolean gives 0 or 1, text its numeric reading) is stored into the field:
// the nearest float, or the nearest integer with halves away from zero. A key the set does
// not hold leaves its field as it was; properties of other names are not looked at.
// Each value is held within its setting's range first (NaN gives the default), so a
// damaged file cannot give a setting a value its control does not offer.
struct FromVarVisitor
{
    const juce::NamedValueSet& values;

    void visitInt (const char* key, std::atomic<int>& field)
    {
        if (auto* value = values.getVarPointer (juce::Identifier (key)))
            field.store (settingToInt (heldInSettingRange (key, (double) *value)));
    }

    void visitFloat (const char* key, std::atomic<float>& field)
    {
        if (auto* value = values.getVarPointer (juce::Identifier (key)))
            field.store (settingToFloat (heldInSettingRange (key, (double) *value)));
    }
};

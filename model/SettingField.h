#pragma once
#include <juce_core/juce_core.h>
#include "model/LayerSettings.h"
#include "model/SettingRanges.h"
#include <atomic>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

// One keyed setting field (int or float), found by its key, and the conversions by which
// values cross the key interface as doubles. Shared by the effect settings and the layer
// settings; all of it is lock-free and allocation-free, since automation lanes and MIDI
// controller links set settings by key on the audio thread every block.

// The int a setting takes from a double: the nearest integer, halves away from zero.
// Values beyond the range of a 32-bit int saturate at its ends and NaN gives 0, so a wild
// value from a file or a link can never turn into an arbitrary number. Audio thread.
inline int settingToInt (double value) noexcept
{
    if (std::isnan (value))
        return 0;
    if (value >= (double) INT_MAX)
        return INT_MAX;
    if (value <= (double) INT_MIN)
        return INT_MIN;
    return (int) std::lround (value);
}

// The float a setting takes from a double: the nearest float. Audio thread.
inline float settingToFloat (double value) noexcept
{
    return (float) value;
}

// A pointer to the one field a key names (an int or a float field), or to none; with
// isConst the pointers are to const fields, for a record that is only read.
template <bool isConst>
struct SettingField
{
    using IntField   = std::conditional_t<isConst, const std::atomic<int>, std::atomic<int>>;
    using FloatField = std::conditional_t<isConst, const std::atomic<float>, std::atomic<float>>;

    IntField* intField = nullptr;
    FloatField* floatField = nullptr;
    const SettingRange* range = nullptr;   // the range of the field found, when known

    bool found() const noexcept { return intField != nullptr || floatField != nullptr; }

    // The field's value as a double (exact for both kinds); 0 when no field was found.
    // Audio thread.
    double load() const noexcept
    {
        if (intField != nullptr)
            return (double) intField->load();
        if (floatField != nullptr)
            return (double) floatField->load();
        return 0.0;
    }

    // Stores the value, held within the setting's range (NaN giving its default) and
    // converted as above, with an atomic store; false when no field was found. Audio thread.
    bool store (double value) const noexcept requires (! isConst)
    {
        if (! found())
            return false;
        if (range != nullptr)
            value = heldInRange (*range, value);

        if (intField != nullptr)
            intField->store (settingToInt (value));
        else if (floatField != nullptr)
            floatField->store (settingToFloat (value));
        else
            return false;
        return true;
    }
};

// A visitor for visitEffectParams or visitLayerParams that finds the field whose key equals
// the given key character for character, case included (no trimming, no suffixes). A
// juce::String holds UTF-8, so its bytes are compared in place: nothing is allocated or
// converted. Audio thread.
template <bool isConst>
struct SettingFinder
{
    explicit SettingFinder (const juce::String& keyToFind) noexcept
        : key (keyToFind.toRawUTF8()) {}

    const char* key;
    SettingField<isConst> result {};

    void visitInt (const char* name, typename SettingField<isConst>::IntField& field) noexcept
    {
        if (matches (name))
            result.intField = &field;
    }

    void visitFloat (const char* name, typename SettingField<isConst>::FloatField& field) noexcept
    {
        if (matches (name))
            result.floatField = &field;
    }

private:
    // The first byte settles most comparisons before a call to strcmp.
    bool matches (const char* name) const noexcept
    {
        return key[0] == name[0] && ! result.found() && std::strcmp (key, name) == 0;
    }
};

static_assert (JUCE_STRING_UTF_TYPE == 8, "keys are compared as the UTF-8 bytes of the string");

// The place in the layer settings' walk of a field of a record, found from where the field
// lies in it: the walk follows the fields' order but takes the five reverb fields before the
// eleven order fields and skips the three keyless Spool fields. Working from the address
// spares the walk a count at every field it passes. Audio thread.
inline int walkPlaceInEffects (const EffectParams& params, const void* field) noexcept
{
    const auto slot = (int) ((static_cast<const char*> (field) - reinterpret_cast<const char*> (&params)) / 4);
    constexpr int spoolControls = 76, orders = 79, reverb = 90;
    const int place = slot < spoolControls ? slot : slot < reverb ? slot - orders + 5 + spoolControls : slot - reverb + spoolControls;
    return firstEffectSettingInWalk + place;
}

inline int walkPlaceInLayer (const LayerSettings& layer, const void* field) noexcept
{
    const auto slot = (int) ((static_cast<const char*> (field) - reinterpret_cast<const char*> (&layer)) / 4);
    return slot < firstEffectSettingInWalk ? slot : walkPlaceInEffects (layer.effects, field);
}

template <bool isConst>
const void* fieldAddress (const SettingField<isConst>& f) noexcept
{
    return f.intField != nullptr ? static_cast<const void*> (f.intField) : static_cast<const void*> (f.floatField);
}

static_assert (offsetof (EffectParams, spoolHold) == 76 * 4 && offsetof (EffectParams, fxOrder) == 79 * 4
                   && offsetof (EffectParams, reverbOn) == 90 * 4 && offsetof (LayerSettings, effects) == 43 * 4,
               "the walk places above follow the records' layout");

#include <gtest/gtest.h>
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "model/SettingRanges.h"
#include "tests/model/SettingKeyTables.h"
#include "tests/support/AllocationCounter.h"
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>

// Values a damaged file, a wild automation lane or a careless caller hands to a setting:
// each is stored finite and within what the setting's control offers, NaN as the default.

namespace
{
// "output" and "drumkit" give a meaning of their own to values beyond their ends (the
// master, the Standard kit): those values become the default.
bool outsideMeansDefault (const KeyedDefault& entry)
{
    return juce::String (entry.key) == "output" || juce::String (entry.key) == "drumkit";
}

struct Hostile { juce::var value; const char* name; };

const Hostile hostileValues[] = {
    { 1.0e39, "1e39" },
    { -1.0e39, "-1e39" },
    { (double) FLT_MAX, "FLT_MAX" },
    { -(double) FLT_MAX, "-FLT_MAX" },
    { 1.0e30, "1e30" },
    { std::numeric_limits<double>::quiet_NaN(), "NaN" },
    { std::numeric_limits<double>::infinity(), "inf" },
    { juce::var ("nan"), "\"nan\"" },
    { juce::var ("-inf"), "\"-inf\"" },
};

// What the setting must hold after being given `value`.
void expectHeld (const KeyedDefault& entry, double stored, double given, const char* name)
{
    SCOPED_TRACE (juce::String (entry.key) + " <- " + name);
    ASSERT_TRUE (std::isfinite (stored));
    EXPECT_GE (stored, (double) (float) entry.lowest);   // a float setting holds the nearest float
    EXPECT_LE (stored, (double) (float) entry.highest);
    if (std::isnan (given))
        EXPECT_EQ (stored, (double) (float) entry.defaultValue);
    else if (outsideMeansDefault (entry))
        EXPECT_EQ (stored, entry.defaultValue);
    else if (given > entry.highest)
        EXPECT_EQ (stored, (double) (float) entry.highest);
    else if (given < entry.lowest)
        EXPECT_EQ (stored, (double) (float) entry.lowest);
}
} // namespace

TEST (SettingRanges, HostileValuesByKeyAreHeldWithinEveryControlsRange)
{
    for (const auto& hostile : hostileValues)
    {
        const double given = (double) hostile.value;
        auto layer = std::make_unique<LayerSettings>();
        EffectParams bus;
        for (const auto& entry : allLayerKeys())
        {
            ASSERT_TRUE (setLayerParam (*layer, entry.key, given));
            expectHeld (entry, getLayerParam (*layer, entry.key), given, hostile.name);
        }
        for (const auto& entry : effectKeyTable())
        {
            ASSERT_TRUE (setEffectParam (bus, entry.key, given));
            expectHeld (entry, getEffectParam (bus, entry.key), given, hostile.name);
        }
    }
}

TEST (SettingRanges, HostileValuesFromNamedValuesAreHeldWithinEveryControlsRange)
{
    for (const auto& hostile : hostileValues)
    {
        juce::NamedValueSet values;
        for (const auto& entry : allLayerKeys())
            values.set (entry.key, hostile.value);

        auto layer = std::make_unique<LayerSettings>();
        layerParamsFromVar (*layer, values);
        EffectParams bus;
        effectParamsFromVar (bus, values);

        for (const auto& entry : allLayerKeys())
            expectHeld (entry, getLayerParam (*layer, entry.key), (double) hostile.value, hostile.name);
        for (const auto& entry : effectKeyTable())
            expectHeld (entry, getEffectParam (bus, entry.key), (double) hostile.value, hostile.name);
    }
}

TEST (SettingRanges, EveryKeyHasItsRangeAndTheLookupAllocatesNothing)
{
    juce::StringArray keys;
    for (const auto& entry : allLayerKeys())
        keys.add (entry.key);
    const juce::String unknown ("no_such_key");

    for (const auto& entry : allLayerKeys())
    {
        const auto* range = settingRange (entry.key);
        ASSERT_NE (range, nullptr) << entry.key;
        EXPECT_EQ (range->lowest, entry.lowest) << entry.key;
        EXPECT_EQ (range->highest, entry.highest) << entry.key;
        EXPECT_EQ (range->fallback, entry.defaultValue) << entry.key;
    }
    EXPECT_EQ (settingRange ("volume@master"), nullptr);
    EXPECT_EQ (settingRange ("Volume"), nullptr);

    // As the audio thread looks them up: keys held as strings, nothing built.
    double sum = 0.0;
    {
        AllocationCounter counter;
        for (const auto& key : keys)
            sum += heldInSettingRange (key, 1.0e39);
        sum += heldInSettingRange (unknown, 1.0);
        EXPECT_EQ (counter.count(), 0u);
    }
    EXPECT_TRUE (std::isfinite (sum));
}

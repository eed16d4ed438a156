/*
 * Reads and writes a layer's settings by text key and checks that the ways of doing so agree. The
 * tests walk the table from allLayerKeys, set values with setLayerParam, and read them back singly
 * with getLayerParam or as a whole set with layerParamsToVar. Comparing the whole set with an
 * expected one shows whether a write also touched another setting. The layer's effect settings are
 * among the keys, but the spool controls kept beside them are not.
 */
#include <gtest/gtest.h>
#include "model/LayerParamKeys.h"
#include "model/EffectParamKeys.h"
#include "tests/model/SettingKeyTables.h"
#include "tests/support/AllocationCounter.h"
#include <memory>

namespace
{
    void fillDistinct (LayerSettings& layer)
    {
        int i = 0;
        for (const auto& entry : allLayerKeys())
            setLayerParam (layer, entry.key, valueWithinRange (entry, i++));
    }
}

TEST (LayerParamKeys, NamedValuesOfANewLayerListEveryKeyInOrderWithItsDefault)
{
    const auto layer = std::make_unique<LayerSettings>();
    const auto values = layerParamsToVar (*layer);
    const auto keys = allLayerKeys();
    // The count and the last key, checked below, are fixed here, so adding or moving a key means
    // changing this test too.
    ASSERT_EQ (keys.size(), 135u);
    ASSERT_EQ (values.size(), 135);

    for (int i = 0; i < values.size(); ++i)
    {
        const auto& entry = keys[(size_t) i];
        SCOPED_TRACE (entry.key);
        EXPECT_EQ (values.getName (i).toString(), juce::String (entry.key));
        EXPECT_TRUE (values.getValueAt (i).isDouble());
        // Settings are held as float, so the default goes through float before comparing: 0.8
        // reads back as the double nearest to 0.8f, not as 0.8.
        EXPECT_EQ ((double) values.getValueAt (i), (double) (float) entry.defaultValue);
        EXPECT_EQ (getLayerParam (*layer, entry.key), (double) (float) entry.defaultValue);
    }

    EXPECT_EQ ((double) values["volume"], (double) 0.8f);   // widened from float
    EXPECT_EQ (values.getName (134).toString(), "fx_order10");
    EXPECT_EQ ((double) values.getValueAt (134), 10.0);
}

TEST (LayerParamKeys, EveryKeyStoresByItsKind)
{
    LayerSettings layer;
    for (const auto& entry : allLayerKeys())
    {
        SCOPED_TRACE (entry.key);
        EXPECT_TRUE (setLayerParam (layer, entry.key, entry.lowest + 0.5));
        // A whole-number setting takes a half upwards: from a lowest of 0, 0.5 is stored as 1,
        // where rounding half to even would give 0.
        EXPECT_EQ (getLayerParam (layer, entry.key), entry.isInt ? entry.lowest + 1.0 : (double) (float) (entry.lowest + 0.5));
    }
}

TEST (LayerParamKeys, SettingOneKeyStoresItWithinItsRangeAndChangesNothingElse)
{
    struct Case { const char* key; double value; bool named; double stored; };
    const Case cases[] {
        { "unison", 3.5, true, 4.0 },
        { "source", 2.0, true, 2.0 },
        { "keylow", 100.0, true, 100.0 },     // above "keyhigh": stored, the layer then plays no key
        { "output", 7.0, true, 0.0 },         // beyond the groups: the master, as such a value means
        { "drumkit", 9.0, true, 0.0 },        // beyond the kits: the Standard kit
        { "volume", 1.7, true, 1.0 },         // the fader's top
        { "volume", -3.0, true, 0.0 },
        { "semitones", 1.0e30, true, 48.0 },
        { "eq_on", 1.0, true, 1.0 },          // the layer's own effect chain
        { "fx_order3", 9.0, true, 9.0 },
        { "Volume", 0.5, false, 0.0 },
        { "volume@master", 0.5, false, 0.0 },
        { "fx_order11", 1.0, false, 0.0 },
        { "", 1.0, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        // Each case gets a new layer, so the expected set is the defaults plus at most one change.
        auto layer = std::make_unique<LayerSettings>();
        auto expected = layerParamsToVar (*layer);

        EXPECT_EQ (setLayerParam (*layer, c.key, c.value), c.named);
        EXPECT_EQ (getLayerParam (*layer, c.key), c.stored);

        // An unknown key must not be added to the expected set: set returns false for it, get
        // returns 0, and the layer keeps its defaults.
        if (c.named)
            expected.set (c.key, c.stored);
        EXPECT_TRUE (layerParamsToVar (*layer) == expected);
    }

    LayerSettings layer;
    // The layer key and the effect key must reach the same stored value, so it is read back both
    // directly and through getEffectParam.
    setLayerParam (layer, "comp_sidechain", 5.0);
    EXPECT_EQ (layer.effects.compSidechain.load(), 5);
    EXPECT_EQ (getEffectParam (layer.effects, "comp_sidechain"), 5.0);
}

TEST (LayerParamKeys, ReadingNamedValuesChangesOnlyTheKeysItHolds)
{
    // Starting from filled settings rather than defaults shows up a reader that resets the keys
    // missing from the values it is given.
    LayerSettings layer;
    fillDistinct (layer);
    auto expected = layerParamsToVar (layer);

    juce::NamedValueSet values;
    values.set ("cutoff", 500.0);
    values.set ("filter", "2");
    values.set ("Cutoff", 20.0);        // names no setting
    values.set ("name", "Bass");        // nor does anything else of a layer object
    layerParamsFromVar (layer, values);

    expected.set ("cutoff", 500.0);
    expected.set ("filter", 2.0);
    EXPECT_TRUE (layerParamsToVar (layer) == expected);
}

TEST (LayerParamKeys, CopyingALayerCarriesAllSettingsButNotTheSpoolControls)
{
    LayerSettings source;
    fillDistinct (source);
    setLayerParam (source, "attack", 0.0123);
    source.effects.spoolHold = 1;
    source.effects.spoolClearRequests = 3;

    LayerSettings target;
    // The controls differ on both sides, so the copy is caught whether it carries over the
    // source's hold and clear requests or overwrites the target's own 8 reseed requests.
    target.effects.spoolReseedRequests = 8;
    copyLayerParams (source, target);

    for (const auto& entry : allLayerKeys())
        EXPECT_EQ (getLayerParam (target, entry.key), getLayerParam (source, entry.key)) << entry.key;
    EXPECT_EQ (target.effects.spoolHold.load(), 0);
    EXPECT_EQ (target.effects.spoolClearRequests.load(), 0);
    EXPECT_EQ (target.effects.spoolReseedRequests.load(), 8);

    // Resetting to a new layer's settings gives exactly the defaults.
    copyLayerParams (LayerSettings(), target);
    EXPECT_TRUE (layerParamsToVar (target) == layerParamsToVar (LayerSettings()));
}

TEST (LayerParamKeys, SettingAndGettingByKeyAllocatesNothing)
{
    // The strings are built before the counter starts, because making them allocates and would be
    // counted along with the lookups.
    juce::StringArray keys;
    for (const auto& entry : allLayerKeys())
        keys.add (entry.key);
    // A name that matches no key takes the failing path, which must not allocate either; it is why
    // 136 names give only 135 hits.
    keys.add ("Volume");

    LayerSettings layer;
    int named = 0;
    double sum = 0.0;
    {
        AllocationCounter counter;
        for (const auto& key : keys)
        {
            named += setLayerParam (layer, key, 0.5) ? 1 : 0;
            sum += getLayerParam (layer, key);
        }
        EXPECT_EQ (counter.count(), 0u);
    }
    EXPECT_EQ (named, 135);
    EXPECT_GT (sum, 0.0);
}

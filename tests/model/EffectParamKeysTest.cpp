/*
 * Checks access to effect settings by text key. Writing by key rounds and limits the value
 * according to the setting's kind and range, and reading gives it back as a double. Whole records
 * travel as named values, also through JSON text, or by direct copy. The expected keys, kinds and
 * defaults come from effectKeyTable(), and most tests compare snapshots of the whole record to
 * show that nothing else moved. The spool hold and request fields have no key and must stay out of
 * every transfer.
 */
#include <gtest/gtest.h>
#include "model/EffectParamKeys.h"
#include "tests/model/SettingKeyTables.h"
#include "tests/support/AllocationCounter.h"
#include <climits>
#include <cmath>
#include <limits>

namespace
{
    // Gives every keyed field a value of its own, exact in both kinds.
    void fillDistinct (EffectParams& params)
    {
        // The counter runs on from key to key, so a value that lands in a neighbouring field shows
        // up in a comparison.
        int i = 0;
        for (const auto& entry : effectKeyTable())
            setEffectParam (params, entry.key, valueWithinRange (entry, i++));
    }
}

TEST (EffectParamKeys, EveryKeyReadsItsDefaultAndStoresByItsKind)
{
    EffectParams params;
    for (const auto& entry : effectKeyTable())
    {
        SCOPED_TRACE (entry.key);
        // Float settings have already lost precision, so the default from the table goes through
        // float too before it is compared.
        EXPECT_EQ (getEffectParam (params, entry.key), (double) (float) entry.defaultValue);

        // Half a step above the lowest value tells the kinds apart: an int setting rounds
        // it away from zero.
        EXPECT_TRUE (setEffectParam (params, entry.key, entry.lowest + 0.5));
        // With a lowest value of 0, writing 0.5 leaves 1 in an int setting and 0.5 in a float one.
        // Rounding away from zero gives lowest + 1 only because int settings start at 0 or above.
        EXPECT_EQ (getEffectParam (params, entry.key), entry.isInt ? entry.lowest + 1.0 : (double) (float) (entry.lowest + 0.5));
    }
}

TEST (EffectParamKeys, RoundingHoldingInRangeAndKeysThatNameNoSetting)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case { const char* key; double value; bool named; double stored; };
    // Values such as 1.0e12 do not fit in an int, so they must be held in range before they are
    // converted. A key must match completely, without spaces, suffixes or other case; reading an
    // unknown one gives 0.
    const Case cases[] {
        { "eq_on", 0.5, true, 1.0 },
        { "eq_on", 0.49, true, 0.0 },
        { "eq_on", -0.5, true, 0.0 },                // held at the switch's ends
        { "dist_type", 1.5, true, 2.0 },
        { "dist_type", 7.0, true, 2.0 },             // the last type on the list
        { "comp_ratio", 1000.0, true, 20.0 },
        { "eq_midq", 0.3, true, (double) 0.3f },     // the nearest float
        { "fx_order10", 3.0, true, 3.0 },
        { "fx_order0", 42.0, true, 10.0 },
        { "comp_sidechain", 1.0e12, true, 16.0 },
        { "comp_sidechain", -1.0e12, true, 0.0 },
        { "spool_mode", nan, true, 0.0 },            // NaN gives the default
        { "spool_sync", nan, true, 1.0 },
        { "eq_low", nan, true, 0.0 },
        { "EQ_ON", 1.0, false, 0.0 },
        { " eq_on", 1.0, false, 0.0 },
        { "eq_on ", 1.0, false, 0.0 },
        { "eq_on@master", 1.0, false, 0.0 },
        { "fx_order11", 1.0, false, 0.0 },
        { "fx_order", 1.0, false, 0.0 },
        { "eq", 1.0, false, 0.0 },
        { "", 1.0, false, 0.0 },
        { "volume", 1.0, false, 0.0 },               // a layer setting, not an effect setting
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " <- " + juce::String (c.value));
        EffectParams params;
        // Snapshot of all keyed settings, to prove that a refused key wrote to none of them.
        const auto untouched = effectParamsToVar (params);

        EXPECT_EQ (setEffectParam (params, c.key, c.value), c.named);
        EXPECT_EQ (getEffectParam (params, c.key), c.stored);

        if (! c.named)
            EXPECT_TRUE (effectParamsToVar (params) == untouched);
    }
}

TEST (EffectParamKeys, SettingOneKeyChangesOnlyThatField)
{
    EffectParams params;
    const auto before = effectParamsToVar (params);
    ASSERT_TRUE (setEffectParam (params, "fx_order10", 4.0));
    // Reads the field itself, because a setter and getter that both took "fx_order10" for index 1
    // would still agree with each other.
    EXPECT_EQ (params.fxOrder[10].load(), 4);

    auto after = effectParamsToVar (params);
    // Puts the one changed key back to its default of 10; the rest must then equal the old
    // snapshot.
    after.set ("fx_order10", 10.0);
    EXPECT_TRUE (after == before);
}

TEST (EffectParamKeys, NamedValuesOfANewRecord)
{
    const auto values = effectParamsToVar (makeDefaultEffectParams());
    // 81 settings followed by the 11 entries of the effect order.
    ASSERT_EQ (values.size(), 92);

    const auto& table = effectKeyTable();
    for (int i = 0; i < values.size(); ++i)
    {
        SCOPED_TRACE (table[(size_t) i].key);
        EXPECT_EQ (values.getName (i).toString(), juce::String (table[(size_t) i].key));
        EXPECT_TRUE (values.getValueAt (i).isDouble());
    }

    EXPECT_EQ (values.getName (0).toString(), "eq_on");
    EXPECT_EQ ((double) values["eq_midfreq"], 1000.0);
    EXPECT_EQ (values.getName (80).toString(), "reverb_mix");
    EXPECT_EQ ((double) values.getValueAt (80), (double) 0.25f);
    // The effect order starts as 0 to 10, each position holding its own number.
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ ((double) values.getValueAt (81 + k), (double) k);
}

TEST (EffectParamKeys, ReadingNamedValuesAppliesOnlyWhatItKnows)
{
    EffectParams params;
    fillDistinct (params);
    const auto before = effectParamsToVar (params);

    // An empty set must not reset anything to defaults.
    effectParamsFromVar (params, {});
    EXPECT_TRUE (effectParamsToVar (params) == before);

    juce::NamedValueSet values;
    values.set ("spool_sync", "0");          // text gives its numeric reading
    values.set ("reverb_on", true);          // a boolean gives 1
    values.set ("dist_type", 1.5);
    values.set ("volume", 0.25);             // not an effect key
    values.set ("spoolHold", 1);             // the keyless fields cannot be reached
    effectParamsFromVar (params, values);

    EXPECT_EQ (params.spoolSync.load(), 0);
    EXPECT_EQ (params.reverbOn.load(), 1);
    EXPECT_EQ (params.distType.load(), 2);
    EXPECT_EQ (params.spoolHold.load(), 0);

    // Takes back the three keys that should have changed. If the sets then match, the two unknown
    // names had no effect on a keyed setting.
    auto after = effectParamsToVar (params);
    for (auto* key : { "spool_sync", "reverb_on", "dist_type" })
        after.set (key, before[key]);
    EXPECT_TRUE (after == before);
}

TEST (EffectParamKeys, CopyThroughJsonTextKeepsEveryFloatAndLeavesTheSpoolControls)
{
    EffectParams source;
    fillDistinct (source);
    // fillDistinct uses values that are exact in a float, which would hide digits lost in the
    // text. 0.3 and a third are not exact, so they show whether enough digits are written.
    setEffectParam (source, "eq_on", 1.0);
    setEffectParam (source, "eq_midq", 0.3);
    setEffectParam (source, "spool_wow", 0.123456789);
    setEffectParam (source, "delay_time", 1.0 / 3.0);
    source.spoolHold = 1;
    source.spoolClearRequests = 9;

    // The file path: named values into a JSON object, written as text and read back.
    auto* object = new juce::DynamicObject();
    object->getProperties() = effectParamsToVar (source);
    const auto text = juce::JSON::toString (juce::var (object));
    const auto parsed = juce::JSON::parse (text);
    ASSERT_NE (parsed.getDynamicObject(), nullptr);
    EXPECT_TRUE (text.contains ("\"eq_on\": 1.0")) << "int settings are written as floating-point numbers";

    EffectParams target;
    // A count that differs from both the default and the source shows whether loading overwrites
    // or resets it.
    target.spoolReseedRequests = 4;
    effectParamsFromVar (target, parsed.getDynamicObject()->getProperties());

    for (const auto& entry : effectKeyTable())
        EXPECT_EQ (getEffectParam (target, entry.key), getEffectParam (source, entry.key)) << entry.key;

    // The source had 1 and 9 here; neither may arrive through the file.
    EXPECT_EQ (target.spoolHold.load(), 0);
    EXPECT_EQ (target.spoolClearRequests.load(), 0);
    EXPECT_EQ (target.spoolReseedRequests.load(), 4);

    // The direct copy follows the same rule: the hold set beforehand stays, and the source's 9
    // requests are not taken over.
    EffectParams copy;
    copy.spoolHold = 1;
    copyEffectParams (source, copy);
    EXPECT_TRUE (effectParamsToVar (copy) == effectParamsToVar (source));
    EXPECT_EQ (copy.spoolHold.load(), 1);
    EXPECT_EQ (copy.spoolClearRequests.load(), 0);
}

TEST (EffectParamKeys, SettingAndGettingByKeyAllocatesNothing)
{
    // Keys as the audio thread holds them: built beforehand.
    juce::StringArray keys;
    for (const auto& entry : effectKeyTable())
        keys.add (entry.key);
    // Failed lookups are counted too, as they must not allocate either.
    keys.add ("no_such_key");
    keys.add ("eq_on@master");

    EffectParams params;
    double sum = 0.0;
    int named = 0;
    {
        // The counter lives in a block of its own, after the keys are built, so their allocations
        // do not count.
        AllocationCounter counter;
        for (int round = 0; round < 3; ++round)
            for (const auto& key : keys)
            {
                named += setEffectParam (params, key, 0.75 + round) ? 1 : 0;
                sum += getEffectParam (params, key);
            }
        EXPECT_EQ (counter.count(), 0u);
    }
    // Each of the three rounds finds the 92 real keys; the two unknown ones must be refused every
    // time.
    EXPECT_EQ (named, 3 * 92);
    EXPECT_GT (sum, 0.0);
}

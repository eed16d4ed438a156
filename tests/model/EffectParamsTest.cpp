/*
 * Checks visitEffectParams, the walk over the keyed fields of an effect record, with several
 * visitors. One records what it sees, one fills in test values, and ToVarVisitor and
 * FromVarVisitor carry the fields to and from named values. Kinds and defaults are compared with
 * effectKeyTable(). The three spool controls are read directly, because the walk does not visit
 * them.
 */
#include <gtest/gtest.h>
#include "model/EffectParams.h"
#include "model/SettingRanges.h"
#include "model/NamedValueVisitors.h"
#include "tests/model/SettingKeyTables.h"
#include <string>
#include <vector>

namespace
{
    // Records the walk: every key with its kind and current value.
    struct WalkRecorder
    {
        // Stores both kinds as double, which holds any int or float exactly, so the comparisons
        // need no tolerance.
        struct Field { bool isInt; double value; };
        std::vector<Field> seen;
        std::vector<std::string> keys;

        // Taking the field as const lets this visitor walk a const record.
        void visitInt (const char* key, const std::atomic<int>& field)
        {
            keys.push_back (key);
            seen.push_back ({ true, (double) field.load() });
        }

        void visitFloat (const char* key, const std::atomic<float>& field)
        {
            keys.push_back (key);
            seen.push_back ({ false, (double) field.load() });
        }
    };
}

TEST (EffectParams, NewRecordWalksEveryKeyInOrderWithItsKindAndDefault)
{
    const auto params = makeDefaultEffectParams();
    WalkRecorder walk;
    visitEffectParams (params, walk);

    const auto& expected = effectKeyTable();
    // The loop indexes both lists, so their lengths must match first.
    ASSERT_EQ (walk.keys.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i].key);
        EXPECT_EQ (walk.keys[i], expected[i].key);
        EXPECT_EQ (walk.seen[i].isInt, expected[i].isInt);
        EXPECT_EQ (walk.seen[i].value, (double) (float) expected[i].defaultValue);
    }

    EXPECT_EQ (params.spoolHold.load(), 0);
    EXPECT_EQ (params.spoolClearRequests.load(), 0);
    EXPECT_EQ (params.spoolReseedRequests.load(), 0);
}

TEST (EffectParams, NamedValuesCarryTheKeyedFieldsButNeverTheSpoolControls)
{
    EffectParams source;
    int n = 0;
    struct Scribble
    {
        // A reference, because the visitor is passed as a temporary; the count is shared by both
        // kinds of field.
        int& n;
        // Values within every setting's range (all of them start at 0 or above and reach 1).
        void visitInt (const char*, std::atomic<int>& f) { f.store (++n % 2); }
        void visitFloat (const char* key, std::atomic<float>& f)
        {
            const auto* range = settingRange (key);
            // Goes up the range in steps and starts over at the lowest value on every tenth field.
            // The highest step is 9 * 0.0937, about 0.84 of the range, so clamping on the way back
            // in cannot change a value.
            f.store ((float) (range->lowest + (range->highest - range->lowest) * (++n % 10) * 0.0937));
        }
    };
    visitEffectParams (source, Scribble { n });
    source.spoolHold = 1;
    source.spoolClearRequests = 5;
    source.spoolReseedRequests = 7;

    juce::NamedValueSet values;
    visitEffectParams (source, ToVarVisitor { values });
    EXPECT_EQ (values.size(), EffectParams::numKeyedFields);
    for (const auto& property : values)
        EXPECT_TRUE (property.value.isDouble()) << property.name.toString();

    EffectParams target;
    // Starts at 2, so both taking over the source's 5 and resetting to 0 would be noticed.
    target.spoolClearRequests = 2;
    visitEffectParams (target, FromVarVisitor { values });

    WalkRecorder a, b;
    visitEffectParams (source, a);
    visitEffectParams (target, b);
    // A float passes through double and back without loss, so even the uneven values must match
    // exactly.
    for (size_t i = 0; i < a.seen.size(); ++i)
        EXPECT_EQ (a.seen[i].value, b.seen[i].value) << a.keys[i];

    EXPECT_EQ (target.spoolHold.load(), 0);
    EXPECT_EQ (target.spoolClearRequests.load(), 2);
    EXPECT_EQ (target.spoolReseedRequests.load(), 0);
}

TEST (EffectParams, ReadingNamedValuesRoundsIntsHoldsThemInRangeAndLeavesMissingKeysAlone)
{
    // 1.5 rounds to 2, -0.5 is held at 0, 1000 at the ratio's highest value of 20, and the text
    // "0" is read as a number.
    juce::NamedValueSet values;
    values.set ("dist_type", 1.5);
    values.set ("mod_type", -0.5);
    values.set ("comp_ratio", 1000.0);
    values.set ("spool_sync", "0");
    values.set ("volume", 0.1);      // a layer key: no field of the record

    EffectParams params;
    // Not the default, so a missing key that reset its field would show.
    params.eqMidFreq = 440.0f;
    visitEffectParams (params, FromVarVisitor { values });

    EXPECT_EQ (params.distType.load(), 2);
    EXPECT_EQ (params.modType.load(), 0);
    EXPECT_EQ (params.compRatio.load(), 20.0f);
    EXPECT_EQ (params.spoolSync.load(), 0);
    EXPECT_EQ (params.eqMidFreq.load(), 440.0f);
    // Neither set here nor named in the values, so it still has its default.
    EXPECT_EQ (params.delayMix.load(), 0.3f);
}

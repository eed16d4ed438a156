/*
 * Checks the built-in scale texts by name and by feeding them to the scale parser. Each listed
 * name must parse into a known number of keys and a known period, and names are also looked up by
 * their beginning, with twelve equal steps as the answer for an unknown one.
 */
#include <gtest/gtest.h>
#include "model/TuningPresets.h"
#include "model/ScaleText.h"
#include "model/Tuning.h"

TEST (TuningPresets, EveryPresetParsesIntoItsNumberOfKeysAndPeriod)
{
    // The rows follow the order of the preset names. A period of 1901.955 cents is 1200 * log2(3),
    // the ratio 3/1.
    const struct { int keys; double period; } expected[] = {
        { 12, 1200.0 }, { 19, 1200.0 }, { 24, 1200.0 }, { 31, 1200.0 }, { 53, 1200.0 },
        { 7, 1200.0 }, { 12, 1200.0 }, { 12, 1200.0 }, { 12, 1200.0 }, { 8, 1200.0 },
        { 13, 1901.955 }, { 5, 1200.0 }, { 7, 1200.0 }, { 5, 1200.0 },
    };

    const auto names = tuningPresetNames();
    // Stops the test on a different count, because the loop indexes the 14 rows above by name.
    ASSERT_EQ (names.size(), 14);

    for (int i = 0; i < names.size(); ++i)
    {
        Tuning tuning;
        tuning.scale = tuningPresetText (names[i]);
        ASSERT_TRUE (parseScaleText (tuning)) << names[i] << ": " << tuning.error;
        EXPECT_EQ ((int) tuning.degrees.size(), expected[i].keys) << names[i];
        EXPECT_NEAR (tuning.period, expected[i].period, 1e-3) << names[i];
        EXPECT_FALSE (tuning.scale.endsWithChar ('\n')) << names[i];
    }
}

TEST (TuningPresets, NamesAreMatchedByTheirBeginning)
{
    EXPECT_EQ (tuningPresetText ("Pelog, my own spelling"), tuningPresetText ("Pelog (7, approx.)"));
    EXPECT_TRUE (tuningPresetText ("Pelog").startsWith ("! Pelog, one common gamelan's steps (approx.)\n120.0\n"));
    // These two names share the beginning "Just intonation (", so the match has to reach past the
    // bracket to tell them apart.
    EXPECT_TRUE (tuningPresetText ("Just intonation (12 notes)").startsWith ("! 5-limit just, 12 notes\n16/15\n"));
    EXPECT_TRUE (tuningPresetText ("Just intonation (5-limit major)").startsWith ("! Just major scale: 7 keys\n9/8 Re\n"));
    EXPECT_EQ (tuningPresetText ("Piano"), equalStepsText (12));
    EXPECT_EQ (tuningPresetText (""), equalStepsText (12));
    EXPECT_EQ (tuningPresetText ("19 equal"), equalStepsText (19));
}

TEST (TuningPresets, BohlenPierceStepsAreThirteenthsOfATritave)
{
    const auto lines = splitScaleLines (tuningPresetText ("Bohlen-Pierce (13 of a tritave)"));
    ASSERT_EQ (lines.size(), 14);
    EXPECT_EQ (lines[0], "! Bohlen-Pierce: 13 equal steps of a 3/1 tritave");
    EXPECT_EQ (lines[1], "146.304");
    EXPECT_EQ (lines[2], "292.608");
    // Steps are multiplied before rounding: 12 * 1901.955 / 13 gives 1755.651, while 12 times the
    // rounded 146.304 would give 1755.648.
    EXPECT_EQ (lines[12], "1755.651");
    EXPECT_EQ (lines[13], "3/1");
}

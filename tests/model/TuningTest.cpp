/*
 * Checks how a key number becomes a degree, a distance in cents and a frequency, and how the
 * frequencies reach the lookup table. A scale text is parsed into degrees and a period first; the
 * key functions then count from the base key, and rebuildFrequencyTable copies their results
 * within limits. The table is a separate object, so a changed tuning shows in it after a rebuild.
 */
#include <gtest/gtest.h>
#include "model/Tuning.h"
#include "model/KeyFrequencyTable.h"
#include "model/ScaleText.h"
#include "model/TuningPresets.h"
#include <cmath>

namespace
{
    // Parses the preset before handing it back, since setting the scale text alone does not update
    // the degrees. A failed parse is reported here but does not stop the calling test.
    Tuning presetTuning (const juce::String& name, int baseKey = 69, double baseHz = 440.0)
    {
        Tuning tuning;
        tuning.scale = tuningPresetText (name);
        tuning.baseKey = baseKey;
        tuning.baseHz = baseHz;
        EXPECT_TRUE (parseScaleText (tuning)) << tuning.error;
        return tuning;
    }
}

TEST (Tuning, DefaultIsTwelveEqualWithAAt440)
{
    const Tuning tuning;
    EXPECT_TRUE (tuning.error.isEmpty());
    EXPECT_EQ (describeTuning (tuning), "12 keys per period of 1200.00 cents");

    const struct { int key; double hz; } known[] = {
        { 60, 261.6256 }, { 69, 440.0 }, { 57, 220.0 }, { 0, 8.1758 }, { 127, 12543.8540 }, { 61, 277.1826 },
    };

    for (const auto& k : known)
        EXPECT_NEAR (frequencyOfKey (tuning, k.key), k.hz, 5e-4) << k.key;

    // Key 60 is 9 below the base key 69, which is one period down and 3 degrees up: -1200 + 300 =
    // -900 cents.
    EXPECT_EQ (degreeOfKey (tuning, 60), 3);
    EXPECT_NEAR (centsOfKey (tuning, 60), -900.0, 1e-9);
}

TEST (Tuning, BohlenPierceWalksThirteenStepsToATritave)
{
    const auto tuning = presetTuning ("Bohlen-Pierce (13 of a tritave)");
    EXPECT_EQ (describeTuning (tuning), "13 keys per period of 1901.96 cents");

    // Each step is the 13th root of 3; thirteen keys up is exactly three times the frequency.
    const struct { int key; double hz; } known[] = {
        { 69, 440.0 }, { 82, 1320.0 }, { 56, 440.0 / 3.0 }, { 95, 3960.0 },
        { 70, 440.0 * std::pow (3.0, 1.0 / 13.0) }, { 75, 440.0 * std::pow (3.0, 6.0 / 13.0) },
        { 60, 440.0 / 3.0 * std::pow (3.0, 4.0 / 13.0) },
    };

    for (const auto& k : known)
        EXPECT_NEAR (frequencyOfKey (tuning, k.key), k.hz, 1e-3) << k.key;

    // Nine keys down is one period of 13 down and 4 degrees up.
    EXPECT_EQ (degreeOfKey (tuning, 60), 4);
}

TEST (Tuning, JustMajorScaleHasSevenKeysPerOctaveWithItsLabels)
{
    const auto tuning = presetTuning ("Just intonation (5-limit major)");

    // From 440 Hz, key 70 is 9/8, key 73 is 3/2 and key 76 the octave. Key 68 is the seventh
    // degree, 15/8, one octave lower: 220 * 15/8 = 412.5.
    EXPECT_NEAR (frequencyOfKey (tuning, 70), 495.0, 1e-9);
    EXPECT_NEAR (frequencyOfKey (tuning, 73), 660.0, 1e-9);
    EXPECT_NEAR (frequencyOfKey (tuning, 76), 880.0, 1e-9);
    EXPECT_NEAR (frequencyOfKey (tuning, 68), 412.5, 1e-9);

    EXPECT_EQ (degreeLabelOfKey (tuning, 69), "1/1");
    EXPECT_EQ (degreeLabelOfKey (tuning, 70), "Re");
    EXPECT_EQ (degreeLabelOfKey (tuning, 68), "Ti");
    EXPECT_EQ (degreeLabelOfKey (tuning, 76), "1/1");
}

TEST (Tuning, KeysFarFromTheBaseKeyStayOnTheirDegree)
{
    // One degree only: every key is a whole period away.
    Tuning tritaves;
    tritaves.scale = "3/1";
    ASSERT_TRUE (parseScaleText (tritaves));
    EXPECT_NEAR (frequencyOfKey (tritaves, 70), 1320.0, 1e-9);
    EXPECT_NEAR (frequencyOfKey (tritaves, 68), 440.0 / 3.0, 1e-9);
    EXPECT_EQ (degreeOfKey (tritaves, 3), 0);

    // Degrees must come from a division that rounds down. For key -1 with base 60, -61 is -6 * 12
    // + 11, so the result is degree 11 at -7200 + 1100 cents; the % of C++ would give a remainder
    // of -1.
    const struct { int baseKey, key, degree; double cents; } cases[] = {
        { 127, 0, 5, -13200.0 + 500.0 },   // 127 keys down: 11 octaves below, degree 5
        { 0, 127, 7, 10 * 1200.0 + 700.0 },
        { 60, 59, 11, -100.0 },
        { 60, -1, 11, -6100.0 },           // outside the MIDI range too
        { 60, 1000, 4, 94000.0 },
    };

    for (const auto& c : cases)
    {
        Tuning tuning;
        tuning.baseKey = c.baseKey;
        EXPECT_EQ (degreeOfKey (tuning, c.key), c.degree) << c.baseKey << " " << c.key;
        EXPECT_NEAR (centsOfKey (tuning, c.key), c.cents, 1e-9) << c.baseKey << " " << c.key;
    }
}

TEST (Tuning, TransposeAndKeyOffsetsMoveKeysInCents)
{
    Tuning tuning;
    tuning.transpose = 100.0;
    tuning.keyOffsets[60] = -50.0;
    tuning.keyOffsets[127] = 1200.0;

    // The transposition of +100 and the key's own -50 add up to +50 cents.
    EXPECT_NEAR (frequencyOfKey (tuning, 60), 261.6256 * std::pow (2.0, 50.0 / 1200.0), 1e-3);
    EXPECT_NEAR (frequencyOfKey (tuning, 69), 440.0 * std::pow (2.0, 100.0 / 1200.0), 1e-9);

    // Keys beyond the MIDI range take the offset of the nearest end key.
    EXPECT_NEAR (centsOfKey (tuning, 130), centsOfKey (Tuning(), 130) + 100.0 + 1200.0, 1e-9);
}

TEST (Tuning, TheTableHoldsTheTuningWithinAudibleLimits)
{
    KeyFrequencyTable table;
    EXPECT_NEAR (table.getFrequency (60), 261.6256, 1e-4);

    auto tuning = presetTuning ("Just intonation (5-limit major)", 0, 440.0);
    rebuildFrequencyTable (tuning, table);
    EXPECT_NEAR (table.getFrequency (1), 495.0, 1e-9);
    // Key 127 lies 18 octaves and one degree above the base: 440 * 2^18 * 9/8 is about 1.3e8 Hz.
    // The table holds this at its upper limit.
    EXPECT_GT (frequencyOfKey (tuning, 127), 1.0e8);          // raw value is not clamped
    EXPECT_EQ (table.getFrequency (127), 40000.0);

    // The base key and base frequency need no new parse, as the scale text is unchanged; the table
    // does need its rebuild.
    tuning.baseKey = 127;
    tuning.baseHz = 0.001;
    rebuildFrequencyTable (tuning, table);
    EXPECT_EQ (table.getFrequency (0), 0.01);

    for (int key = 0; key < 128; ++key)
        EXPECT_TRUE (table.getFrequency (key) >= 0.01 && table.getFrequency (key) <= 40000.0) << key;
}

TEST (Tuning, AFailedParseKeepsTheTuningAndSoTheTable)
{
    auto tuning = presetTuning ("Pelog (7, approx.)");
    KeyFrequencyTable table;
    rebuildFrequencyTable (tuning, table);
    const double before = table.getFrequency (72);

    tuning.scale = "100.0\n3/0\n2/1";
    // The bad text stays in the scale field, but the degrees and period of the last good parse
    // remain, so the rebuild below gives the same frequencies.
    EXPECT_FALSE (parseScaleText (tuning));
    EXPECT_EQ (describeTuning (tuning), "line 2: '3/0' is not cents (386.3) or a ratio (5/4)");

    rebuildFrequencyTable (tuning, table);
    EXPECT_EQ (table.getFrequency (72), before);
    // Key 72 is three keys above the base, where this scale stands at 540 cents.
    EXPECT_NEAR (before, 440.0 * std::pow (2.0, 540.0 / 1200.0), 1e-9);
}

/*
 * Checks how a tuning is written to JSON and read back. The writing tests fix the order of the
 * keys, the value types and the short form of the moved keys. The reading tests go through one
 * helper that starts from a tuning full of wrong values, so a field the reader leaves alone shows
 * up as a failure. Damaged input is expected to give a usable tuning with an empty error text.
 */
#include <gtest/gtest.h>
#include "model/Tuning.h"
#include "model/ScaleText.h"
#include "model/TuningPresets.h"

namespace
{
    Tuning readTuning (const juce::String& jsonText)
    {
        Tuning tuning;
        tuning.baseKey = 12;                        // junk that the reader must replace
        tuning.keyOffsets[3] = 9.0;
        tuning.error = "stale";
        tuningFromJson (tuning, juce::JSON::parse (jsonText));
        return tuning;
    }
}

TEST (TuningJson, WritesEveryKeyInItsFixedOrder)
{
    Tuning tuning;
    tuning.scale = "9/8 Re\n2/1";
    tuning.baseKey = 62;
    tuning.baseHz = 293.66;
    tuning.transpose = -14.5;
    tuning.customLayout = true;
    // Key 64 is set before key 60, so the order checked below comes from the key numbers and not
    // from the order of assignment.
    tuning.keyOffsets[64] = -13.7;
    tuning.keyOffsets[60] = 5.0;
    parseScaleText (tuning);

    const auto text = juce::JSON::toString (tuningToJson (tuning));
    const char* keys[] = { "\"scale\"", "\"baseKey\"", "\"baseHz\"", "\"transpose\"", "\"customLayout\"", "\"keyOffsets\"" };

    // indexOf gives -1 for an absent key, and starting from -1 with a strict comparison makes a
    // missing key fail as well as a misplaced one.
    int last = -1;
    for (auto* key : keys)
    {
        const int at = text.indexOf (key);
        EXPECT_GT (at, last) << key << "\n" << text;
        last = at;
    }

    const auto written = juce::JSON::parse (text);
    EXPECT_EQ (written["scale"].toString(), "9/8 Re\n2/1");
    EXPECT_TRUE (written["baseKey"].isInt());
    EXPECT_TRUE (written["customLayout"].isBool());

    // Only moved keys, in key order, as [key, cents].
    const auto* offsets = written["keyOffsets"].getArray();
    ASSERT_NE (offsets, nullptr);
    ASSERT_EQ (offsets->size(), 2);
    EXPECT_TRUE ((*offsets)[0][0].isInt());
    EXPECT_EQ ((int) (*offsets)[0][0], 60);
    EXPECT_EQ ((double) (*offsets)[0][1], 5.0);
    EXPECT_EQ ((int) (*offsets)[1][0], 64);

    // Equal tunings give equal text; nothing moved gives an empty array.
    EXPECT_EQ (juce::JSON::toString (tuningToJson (tuning)), text);
    EXPECT_EQ (juce::JSON::toString (tuningToJson (Tuning())["keyOffsets"], true), "[]");
}

TEST (TuningJson, ReadsBackWhatItWrote)
{
    Tuning tuning;
    tuning.scale = tuningPresetText ("Harmonics 8 to 16");
    tuning.baseKey = 36;
    tuning.baseHz = 65.40639;
    tuning.transpose = 3.25;
    tuning.customLayout = true;
    tuning.keyOffsets[0] = 1.5;
    tuning.keyOffsets[127] = -0.001;
    parseScaleText (tuning);

    const auto copy = readTuning (juce::JSON::toString (tuningToJson (tuning)));

    EXPECT_EQ (copy.scale, tuning.scale);
    EXPECT_EQ (copy.baseKey, 36);
    EXPECT_EQ (copy.baseHz, 65.40639);
    EXPECT_EQ (copy.transpose, 3.25);
    EXPECT_TRUE (copy.customLayout);
    EXPECT_TRUE (copy.keyOffsets == tuning.keyOffsets);
    EXPECT_TRUE (copy.error.isEmpty());
    EXPECT_EQ (copy.degrees.size(), 8u);
    EXPECT_EQ (copy.degrees[3].label, "11th");
    // Key 47 is 11 above the base key: one period of 8 degrees plus 3. Its frequency therefore
    // depends on the scale, the base note and the transposition together.
    EXPECT_EQ (frequencyOfKey (copy, 47), frequencyOfKey (tuning, 47));
}

TEST (TuningJson, MissingKeysTakeTheirDefaults)
{
    // Neither an empty object nor a value that is no object at all may leave the old contents
    // behind; the offset of 9.0 on key 3 has to go too.
    for (const auto* text : { "{}", "[1, 2]", "\"tuning\"", "null" })
    {
        const auto tuning = readTuning (text);
        EXPECT_EQ (tuning.scale, equalStepsText (12)) << text;
        EXPECT_EQ (tuning.baseKey, 69);
        EXPECT_EQ (tuning.baseHz, 440.0);
        EXPECT_EQ (tuning.transpose, 0.0);
        EXPECT_FALSE (tuning.customLayout);
        EXPECT_EQ (tuning.keyOffsets[3], 0.0);
        EXPECT_EQ (tuning.degrees.size(), 12u);
        EXPECT_TRUE (tuning.error.isEmpty());
    }
}

TEST (TuningJson, OutOfRangeKeysAreClampedAndMalformedOffsetsSkipped)
{
    // 4294967366 is 2^32 + 70, so cutting it to 32 bits before clamping would give 70 and not 127.
    // Fractions are cut off, and a number inside quotes is still read.
    const struct { const char* baseKey; int read; } baseKeys[] = {
        { "200", 127 }, { "-5", 0 }, { "1e20", 127 }, { "-1e20", 0 }, { "4294967366", 127 }, { "61.9", 61 }, { "\"70\"", 70 },
    };

    for (const auto& b : baseKeys)
        EXPECT_EQ (readTuning (juce::String ("{\"baseKey\": ") + b.baseKey + "}").baseKey, b.read) << b.baseKey;

    // 200 lands on key 127 and -5 on key 0. Entries without exactly two values, or that are no
    // array, are skipped; for key 61 the later entry wins, and 62.7 becomes 62.
    const auto tuning = readTuning (R"({"keyOffsets": [[200, 3.0], [-5, 4.0], [60], [60, 5, 1], "x", 7,
                                                       [61, 1.0], [61, 2.0], [62.7, -8.5]],
                                        "baseHz": -10.0, "transpose": 1e6})");
    EXPECT_EQ (tuning.keyOffsets[127], 3.0);
    EXPECT_EQ (tuning.keyOffsets[0], 4.0);
    EXPECT_EQ (tuning.keyOffsets[60], 0.0);
    EXPECT_EQ (tuning.keyOffsets[61], 2.0);
    EXPECT_EQ (tuning.keyOffsets[62], -8.5);
    EXPECT_EQ (tuning.keyOffsets[3], 0.0);

    // Frequencies are taken as written; only the key table keeps them playable.
    EXPECT_EQ (tuning.baseHz, -10.0);
    EXPECT_EQ (tuning.transpose, 1e6);
}

TEST (TuningJson, BadScaleTextOpensAsTwelveEqualWithoutAMessage)
{
    // In these raw strings \n stays a JSON escape and becomes a line break when parsed. The scales
    // fail through a zero divisor, a text with no notes, and a last line of 1/1, which would make
    // a period of zero cents. The base key beside them is still taken.
    for (const auto* text : { R"({"scale": "9/8\n3/0\n2/1", "baseKey": 60})",
                              R"({"scale": "! nothing here", "baseKey": 60})",
                              R"({"scale": "9/8\n1/1", "baseKey": 60})" })
    {
        const auto tuning = readTuning (text);
        EXPECT_EQ (tuning.scale, equalStepsText (12)) << text;
        EXPECT_TRUE (tuning.error.isEmpty());
        EXPECT_EQ (tuning.degrees.size(), 12u);
        EXPECT_EQ (tuning.baseKey, 60);
    }
}

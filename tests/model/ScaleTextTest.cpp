/*
 * Checks the scale notation from single pitch tokens up to whole texts, and the text generator for
 * equal steps. Most tests put text into a default Tuning, run parseScaleText on it and look at the
 * degrees, period and error it leaves. A refused text sets the error and keeps the earlier degrees
 * and period, so the default 12 degrees and 1200 cents serve as the sign that nothing was
 * overwritten.
 */
#include <gtest/gtest.h>
#include "model/ScaleText.h"
#include "model/Tuning.h"
#include <cmath>

namespace
{
    // Sets the text alone; degrees and period stay at their defaults until a parse succeeds.
    Tuning withScale (const juce::String& text)
    {
        Tuning tuning;
        tuning.scale = text;
        return tuning;
    }

    const juce::String noLinesMessage ("the scale needs at least one line (its last line is the period)");
    const juce::String periodMessage ("the period (the last line) has to be above 1/1");

    // The line number counts from 1 and includes comment and blank lines; the token is quoted
    // without the label after it.
    juce::String badTokenMessage (int line, const juce::String& token)
    {
        return "line " + juce::String (line) + ": '" + token + "' is not cents (386.3) or a ratio (5/4)";
    }
}

TEST (ScaleText, PitchTokensReadAsCentsRatiosAndWholeNumbers)
{
    // A decimal point makes a token cents, even with no digits after it, and cents may carry a
    // sign. Without a point it is a ratio, a whole number n standing for n/1, and gives 1200 *
    // log2 of its value: 3/2 gives 701.955.
    const struct { const char* token; double cents; } cases[] = {
        { "386.3", 386.3 },       { "240.0", 240.0 },     { "100.", 100.0 },
        { "-50.0", -50.0 },       { "+50.5", 50.5 },      { "5/4", 386.3137 },
        { "3/2", 701.955 },       { "2", 1200.0 },        { "3", 1901.955 },
        { "  5/4\t", 386.3137 },  { "1/1", 0.0 },
    };

    for (const auto& c : cases)
    {
        double cents = -12345.0;
        EXPECT_TRUE (parsePitchCents (c.token, cents)) << c.token;
        EXPECT_NEAR (cents, c.cents, 1e-3) << c.token;
    }

    // A refused token must leave the caller's value alone.
    double untouched = 7.0;
    EXPECT_FALSE (parsePitchCents ("", untouched));
    EXPECT_FALSE (parsePitchCents ("   ", untouched));
    EXPECT_EQ (untouched, 7.0);
}

// Each bad token sits on line 5 below comment and blank lines of every line-ending kind;
// the message names it as written and the tuning keeps the degrees it had.
TEST (ScaleText, BadTokensAreReportedWithTheirLineAndLeaveTheScaleAsItWas)
{
    // Four hundred digits exceed the range of a double, so this value cannot be held as a finite
    // number on either side of a ratio or as cents.
    const juce::String hugeWhole = juce::String::repeatedString ("9", 400);

    // Zero on either side of a ratio has no usable logarithm, and -2 fails although -50.0 is
    // valid, since a sign belongs to cents.
    const juce::String badTokens[] = {
        "3/0", "0/5", "0", "/4", "3/", "3/2/1", "5:4", "-2", "1,5", "1e5", "5/4.0",
        "abc", "0x10", "Re", hugeWhole + "/1", hugeWhole + ".0", "1/" + hugeWhole,
    };

    for (const auto& token : badTokens)
    {
        auto tuning = withScale ("! my scale\r\n\r\n   ! an indented comment\r\t \n" + token + " Mi\n2/1");
        const auto degreesBefore = tuning.degrees.size();

        EXPECT_FALSE (parseScaleText (tuning)) << token;
        EXPECT_EQ (tuning.error, badTokenMessage (5, token));
        EXPECT_EQ (tuning.degrees.size(), degreesBefore);
        EXPECT_EQ (tuning.degrees[1].cents, 100.0);
        EXPECT_EQ (tuning.period, 1200.0);
    }
}

TEST (ScaleText, LinesAreCountedAcrossLfCrLfAndLoneCr)
{
    // Lines: "!a" (CR), "!b" (CR LF), "!c" (LF), "" (CR), "5:4".
    auto tuning = withScale ("!a\r!b\r\n!c\n\r5:4\n2/1");
    EXPECT_FALSE (parseScaleText (tuning));
    EXPECT_EQ (tuning.error, badTokenMessage (5, "5:4"));
}

TEST (ScaleText, TextWithoutPitchesOrWithoutARisingPeriodIsRefused)
{
    // The period must be above 0 cents, so a lone 1, which reads as 1/1, fails like 0.0 does.
    const struct { const char* text; juce::String message; } cases[] = {
        { "", noLinesMessage },
        { "! only a comment\n\n   \n!another", noLinesMessage },
        { "9/8\n1/1", periodMessage },
        { "9/8\n0.0", periodMessage },
        { "9/8\n-100.0", periodMessage },
        { "1", periodMessage },
    };

    for (const auto& c : cases)
    {
        auto tuning = withScale (c.text);
        EXPECT_FALSE (parseScaleText (tuning)) << c.text;
        EXPECT_EQ (tuning.error, c.message) << c.text;
        EXPECT_EQ (tuning.degrees.size(), 12u);
        EXPECT_EQ (tuning.period, 1200.0);
    }
}

TEST (ScaleText, DegreesFollowTheLinesInOrderWithTheirLabels)
{
    auto tuning = withScale ("! test\n  5/4   Mi  \n5/4\tMi\n-100.0\n16/15\n9/8 Re sharp\n3/1 tritave");
    // A successful parse has to clear the message of an earlier one.
    tuning.error = "an earlier failure";
    ASSERT_TRUE (parseScaleText (tuning));

    EXPECT_TRUE (tuning.error.isEmpty());
    ASSERT_EQ (tuning.degrees.size(), 6u);
    EXPECT_NEAR (tuning.period, 1901.955, 1e-3);

    // The first degree is an implied 1/1 and the last line becomes the period, so six pitch lines
    // give six degrees. They are neither sorted nor stripped of duplicates, and a pitch without a
    // label is labelled with its own token.
    const struct { double cents; const char* label; } expected[] = {
        { 0.0, "1/1" }, { 386.3137, "Mi" }, { 386.3137, "Mi" },
        { -100.0, "-100.0" }, { 111.7313, "16/15" }, { 203.91, "Re sharp" },
    };

    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_NEAR (tuning.degrees[i].cents, expected[i].cents, 1e-3) << i;
        EXPECT_EQ (tuning.degrees[i].label, expected[i].label) << i;
    }
}

// The one line is used up as the period, which leaves the implied 1/1 as the sole degree.
TEST (ScaleText, ASinglePeriodLineMakesOneDegree)
{
    auto tuning = withScale ("2/1");
    ASSERT_TRUE (parseScaleText (tuning));
    ASSERT_EQ (tuning.degrees.size(), 1u);
    EXPECT_EQ (tuning.degrees[0].cents, 0.0);
    EXPECT_EQ (tuning.degrees[0].label, "1/1");
    EXPECT_DOUBLE_EQ (tuning.period, 1200.0);
}

TEST (ScaleText, EqualStepsHaveThreeDecimalsAndAClampedCount)
{
    const auto twelve = splitScaleLines (equalStepsText (12));
    // A title, eleven steps and the period; the starting 1/1 is not written out.
    ASSERT_EQ (twelve.size(), 13);
    EXPECT_EQ (twelve[0], "! 12 equal steps to the octave");
    // The decimals matter to the parser: 100 without a point would be read as the ratio 100/1.
    EXPECT_EQ (twelve[1], "100.000");
    EXPECT_EQ (twelve[11], "1100.000");
    EXPECT_EQ (twelve[12], "2/1");

    EXPECT_EQ (splitScaleLines (equalStepsText (19))[1], "63.158");
    EXPECT_EQ (equalStepsText (1), "! 1 equal steps to the octave\n2/1");

    // Counts are held to the range 1 to 200.
    const struct { int asked, steps; } counts[] = { { 0, 1 }, { -3, 1 }, { 1, 1 }, { 53, 53 }, { 200, 200 }, { 500, 200 } };

    for (const auto& c : counts)
    {
        auto tuning = withScale (equalStepsText (c.asked));
        ASSERT_TRUE (parseScaleText (tuning)) << c.asked;
        EXPECT_EQ ((int) tuning.degrees.size(), c.steps) << c.asked;
        EXPECT_DOUBLE_EQ (tuning.period, 1200.0);
        // The last degree lies one step below the octave: 0 cents for one step, 1194 for 200. The
        // tolerance covers the rounding to three decimals.
        EXPECT_NEAR (tuning.degrees.back().cents, 1200.0 - 1200.0 / c.steps, 1e-3);
    }
}

// Random text over the characters the notation cares about: every parse ends in success
// with a sound scale or in one of the three messages.
TEST (ScaleText, RandomTextNeverBreaksTheParser)
{
    const juce::String alphabet ("0123456789./-+! \t\r\n:,e");
    // A fixed seed repeats the same texts on each run, so a failure can be reproduced.
    juce::Random random (20261221);

    for (int round = 0; round < 2000; ++round)
    {
        juce::String text;
        // Lengths run from 0 to 39, so empty text can occur too.
        const int length = random.nextInt (40);

        for (int i = 0; i < length; ++i)
            text += alphabet[random.nextInt (alphabet.length())];

        auto tuning = withScale (text);

        if (parseScaleText (tuning))
        {
            EXPECT_FALSE (tuning.degrees.empty());
            EXPECT_TRUE (tuning.period > 0.0 && std::isfinite (tuning.period)) << text;
        }
        else
        {
            const auto& e = tuning.error;
            // Line number and token vary with the text, so that message is matched by its two
            // ends.
            EXPECT_TRUE (e == noLinesMessage || e == periodMessage
                         || (e.startsWith ("line ") && e.endsWith ("' is not cents (386.3) or a ratio (5/4)")))
                << e;
            EXPECT_EQ (tuning.degrees.size(), 12u);
        }
    }
}

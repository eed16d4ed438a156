#include <gtest/gtest.h>
#include "model/ScalaImport.h"
#include "model/ScaleText.h"
#include "model/Tuning.h"

namespace
{
    // A .scl file as found on the net: CR LF line ends, a header of comments, the
    // description, an indented note count, comments between the pitches, and text after
    // some pitches.
    const char* const meantoneFile =
        "! meantone_fifths.scl\r\n"
        "!\r\n"
        "1/4-comma meantone, pure major thirds (Aron 1523)\r\n"
        " 12\r\n"
        "!\r\n"
        " 76.04900   C#\r\n"
        " 193.15686\r\n"
        " 310.26471  Eb\r\n"
        " 5/4        E, a pure third\r\n"
        "! the fourth\r\n"
        " 503.42157\r\n"
        " 579.47057\r\n"
        " 696.57843  G\r\n"
        " 25/16\r\n"
        " 889.73529\r\n"
        " 1006.84314\r\n"
        " 1082.89214\r\n"
        " 2/1\r\n";

    Tuning parsed (const juce::String& scaleText)
    {
        Tuning tuning;
        tuning.scale = scaleText;
        parseScaleText (tuning);
        return tuning;
    }
}

TEST (ScalaImport, AFileFromTheWildBecomesAPlayableScale)
{
    juce::String description;
    const auto text = importScalaFile (meantoneFile, description);

    EXPECT_EQ (description, "1/4-comma meantone, pure major thirds (Aron 1523)");
    EXPECT_TRUE (text.startsWith ("! 1/4-comma meantone, pure major thirds (Aron 1523)\n76.04900   C#\n"));
    EXPECT_TRUE (text.endsWith ("1082.89214\n2/1"));

    const auto tuning = parsed (text);
    ASSERT_TRUE (tuning.error.isEmpty()) << tuning.error;
    ASSERT_EQ (tuning.degrees.size(), 12u);
    EXPECT_DOUBLE_EQ (tuning.period, 1200.0);
    EXPECT_NEAR (tuning.degrees[4].cents, 386.3137, 1e-3);
    EXPECT_EQ (tuning.degrees[1].label, "C#");
    EXPECT_EQ (tuning.degrees[4].label, "E, a pure third");
    EXPECT_EQ (tuning.degrees[2].label, "193.15686");

    // Middle C of this meantone with A at 440 Hz: A lies three tempered fifths above C, a
    // ratio of 5^(3/4) / 2, so C sounds at about 263.18 Hz.
    EXPECT_NEAR (frequencyOfKey (tuning, 60), 440.0 / (std::pow (5.0, 0.75) / 2.0), 0.01);
}

TEST (ScalaImport, TheNoteCountIsNotCheckedAndABlankDescriptionStaysAComment)
{
    juce::String description = "left over";
    const auto text = importScalaFile ("\n  99\n9/8\n\n3/2\n2/1\n\n", description);

    EXPECT_TRUE (description.isEmpty());
    EXPECT_EQ (text, "! \n9/8\n3/2\n2/1");
    EXPECT_EQ (parsed (text).degrees.size(), 3u);
}

// Broken files convert without complaint; the parse of the result names the problem, with
// line numbers of the converted text (line 1 is the description).
TEST (ScalaImport, BrokenFilesGiveTheScaleMessages)
{
    const juce::String huge = juce::String::repeatedString ("7", 500);

    const struct { juce::String file; juce::String message; } cases[] = {
        { "", "the scale needs at least one line (its last line is the period)" },
        { "! only comments\n!\n", "the scale needs at least one line (its last line is the period)" },
        { "Just a description\n 3\n", "the scale needs at least one line (its last line is the period)" },
        { "No period\n 2\n9/8\n1/1\n", "the period (the last line) has to be above 1/1" },
        { "Falling\n 2\n9/8\n-1200.0\n", "the period (the last line) has to be above 1/1" },
        { "Zero\n 3\n9/8\n0/1\n2/1\n", "line 3: '0/1' is not cents (386.3) or a ratio (5/4)" },
        { "Negative\n 3\n9/8\n! note\n-3/2\n2/1\n", "line 3: '-3/2' is not cents (386.3) or a ratio (5/4)" },
        { "Huge\n 2\n" + huge + "/3\n2/1\n", "line 2: '" + huge + "/3' is not cents (386.3) or a ratio (5/4)" },
        { "Exponent\n 2\n1.5e3\n2/1\n", "line 2: '1.5e3' is not cents (386.3) or a ratio (5/4)" },
    };

    for (const auto& c : cases)
    {
        juce::String description;
        EXPECT_EQ (parsed (importScalaFile (c.file, description)).error, c.message) << c.file;
    }
}

// Random bytes read the way a file is read as text: the conversion and the parse always
// end in a sound scale or one of the messages.
TEST (ScalaImport, BinaryFilesNeverBreakTheImport)
{
    juce::Random random (1523);

    for (int round = 0; round < 500; ++round)
    {
        juce::MemoryBlock bytes ((size_t) random.nextInt (300));
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());

        juce::String description;
        const auto text = importScalaFile (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()),
                                           description);
        EXPECT_TRUE (text.startsWith ("! "));

        const auto tuning = parsed (text);
        EXPECT_FALSE (tuning.degrees.empty());
        EXPECT_GT (tuning.period, 0.0);
    }
}

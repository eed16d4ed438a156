/*
 * Writes a damaged copy of a good meantone scale to a file for each case, then takes it through
 * reading, import and parsing. A scale that parses is turned into a frequency table and asked
 * about all 128 keys, while a refused one must carry one of the known messages. The run as a whole
 * has to produce both outcomes, so neither set of checks can pass by never being reached.
 */
#include "model/KeyFrequencyTable.h"
#include "model/ScalaImport.h"
#include "model/ScaleText.h"
#include "model/Tuning.h"
#include "tests/support/TestSoundFiles.h"
#include "tests/fuzz/FuzzMutation.h"
#include "model/FileText.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>

// Damaged Scala files and scale texts: the import and the scale parser give a tuning every key
// can be asked about, or the parser's message naming a line, quickly.

namespace
{
const char* const goodScala =
    "! meantone.scl\r\n"
    "!\r\n"
    "1/4-comma meantone scale. Pietro Aaron's temperament (1523)\r\n"
    " 12\r\n"
    "!\r\n"
    " 76.04900\r\n"
    " 193.15686 whole tone\r\n"
    " 310.26471\r\n"
    " 5/4 major third\r\n"
    " 503.42157\r\n"
    " 579.47057\r\n"
    " 696.57843\r\n"
    " 25/16\r\n"
    " 889.73529\r\n"
    " 1006.84314\r\n"
    " 1082.89214\r\n"
    " 2/1\r\n";

// The line message is matched by its two ends because the text between them varies with the
// damage; the other two messages must match whole.
bool isScaleMessage (const juce::String& error)
{
    return (error.startsWith ("line ") && error.endsWith ("' is not cents (386.3) or a ratio (5/4)"))
        || error == "the scale needs at least one line (its last line is the period)"
        || error == "the period (the last line) has to be above 1/1";
}
} // namespace

TEST (ScaleTextFuzz, DamagedScalaFilesGiveAPlayableTuningOrTheLineAtFault)
{
    testsound::ScratchFolder folder;
    const auto file = folder.file ("fuzz.scl");
    int parsed = 0, refused = 0;

    const int done = fuzz::runCases ("ScaleTextFuzz", 3000, 1.5, [&] (int n)
    {
        // The seed follows the case number, so case 7 uses 3007 and the number printed by a
        // failure leads back to its mutator.
        fuzz::Mutator mutator (3000 + n);
        fuzz::writeBytes (file, mutator.mutate (goodScala, false));
        const auto start = std::chrono::steady_clock::now();

        // A marker value: if the import returned without setting the description, the check below
        // would still find it.
        juce::String description = "untouched";
        Tuning tuning;
        tuning.scale = importScalaFile (readTextFile (file, largestScalaFile), description);
        EXPECT_NE (description, "untouched") << "case " << n;

        if (parseScaleText (tuning))
        {
            ++parsed;
            ASSERT_FALSE (tuning.degrees.empty()) << "case " << n;
            EXPECT_TRUE (std::isfinite (tuning.period) && tuning.period > 0.0) << "case " << n;
            for (const auto& degree : tuning.degrees)
                EXPECT_TRUE (std::isfinite (degree.cents)) << "case " << n;

            KeyFrequencyTable table;
            rebuildFrequencyTable (tuning, table);
            for (int key = 0; key < 128; ++key)
            {
                // A NaN fails the range check below too, as both comparisons with it are false.
                const double hz = table.getFrequency (key);
                ASSERT_TRUE (hz >= 0.01 && hz <= 40000.0) << "case " << n << " key " << key;
                (void) degreeLabelOfKey (tuning, key);
            }
            (void) describeTuning (tuning);
        }
        else
        {
            ++refused;
            EXPECT_TRUE (isScaleMessage (tuning.error)) << "case " << n << ": " << tuning.error;
        }

        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        EXPECT_LT (spent.count(), 1.0) << "case " << n;
    });

    EXPECT_GT (done, 100);
    EXPECT_GT (parsed, 0);
    EXPECT_GT (refused, 0);
}

/*
 * Supplies the built-in tunings as scale text, the form that a Tuning parses. A name from
 * tuningPresetNames is matched by its beginning in tuningPresetText, which returns literal lines,
 * generated equal steps or the computed Bohlen-Pierce scale. The texts leave out degree 0, and
 * their last pitch is the period, so the number of pitch lines equals the number of keys per
 * period.
 */
#include "model/TuningPresets.h"
#include "model/ScaleText.h"
#include <cmath>

namespace
{
    juce::String joinLines (std::initializer_list<const char*> lines)
    {
        juce::StringArray all;
        for (auto* line : lines)
            all.add (line);
        return all.joinIntoString ("\n");
    }

    // 13 equal steps of the 3/1 tritave.
    juce::String bohlenPierceText()
    {
        juce::String text ("! Bohlen-Pierce: 13 equal steps of a 3/1 tritave\n");

        // One step is 1200 * log2 (3) / 13, about 146.304 cents, and the twelfth comes to
        // 1755.651. The thirteenth is added below as the ratio 3/1, which keeps the period exact
        // instead of rounded to three decimals.
        for (int i = 1; i <= 12; ++i)
            text << juce::String (i * 1200.0 * std::log2 (3.0) / 13.0, 3) << "\n";

        return text + "3/1";
    }
}

juce::StringArray tuningPresetNames()
{
    // The start of each name is tied to a case-sensitive test in tuningPresetText; a name changed
    // there but not in the test would yield 12 equal.
    return { "12 equal (piano)",
             "19 equal",
             "24 equal (quarter tones)",
             "31 equal",
             "53 equal",
             "Just intonation (5-limit major)",
             "Just intonation (12 notes)",
             "Pythagorean (12 notes)",
             "Quarter-comma meantone",
             "Harmonics 8 to 16",
             "Bohlen-Pierce (13 of a tritave)",
             "Slendro (5, approx.)",
             "Pelog (7, approx.)",
             "Pentatonic major (just)" };
}

juce::String tuningPresetText (const juce::String& name)
{
    if (name.startsWith ("12 equal"))  return equalStepsText (12);
    if (name.startsWith ("19 equal"))  return equalStepsText (19);
    if (name.startsWith ("24 equal"))  return equalStepsText (24);
    if (name.startsWith ("31 equal"))  return equalStepsText (31);
    if (name.startsWith ("53 equal"))  return equalStepsText (53);

    // The prefix runs on to the digit because two presets begin with "Just intonation (".
    if (name.startsWith ("Just intonation (5"))
        return joinLines ({ "! Just major scale: 7 keys", "9/8 Re", "5/4 Mi", "4/3 Fa", "3/2 So",
                            "5/3 La", "15/8 Ti", "2/1" });

    if (name.startsWith ("Just intonation (12"))
        return joinLines ({ "! 5-limit just, 12 notes", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32",
                            "3/2", "8/5", "5/3", "9/5", "15/8", "2/1" });

    // Two fifths make 9/4, which less an octave is 9/8; two more lead to 81/64 in the same way.
    if (name.startsWith ("Pythagorean"))
        return joinLines ({ "! Pythagorean, built from fifths", "256/243", "9/8", "32/27", "81/64",
                            "4/3", "729/512", "3/2", "128/81", "27/16", "16/9", "243/128", "2/1" });

    // Four fifths of 696.578 cents less two octaves come to about 386.31, the pure third 5/4.
    if (name.startsWith ("Quarter-comma"))
        return joinLines ({ "! Quarter-comma meantone", "76.049", "193.157", "310.265", "386.314",
                            "503.422", "579.471", "696.578", "772.627", "889.735", "1006.843",
                            "1082.892", "2/1" });

    // The ratios stay unreduced, 10/8 rather than 5/4, so that the numerator shows the harmonic.
    if (name.startsWith ("Harmonics"))
        return joinLines ({ "! Harmonics 8 to 16 of one fundamental", "9/8 9th", "10/8 10th",
                            "11/8 11th", "12/8 12th", "13/8 13th", "14/8 14th", "15/8 15th", "2/1" });

    if (name.startsWith ("Bohlen"))
        return bohlenPierceText();

    // Each step is 1200 / 5 = 240 cents.
    if (name.startsWith ("Slendro"))
        return joinLines ({ "! Slendro, about 5 equal steps", "240.0", "480.0", "720.0", "960.0", "2/1" });

    if (name.startsWith ("Pelog"))
        return joinLines ({ "! Pelog, one common gamelan's steps (approx.)", "120.0", "270.0", "540.0",
                            "670.0", "785.0", "950.0", "2/1" });

    if (name.startsWith ("Pentatonic"))
        return joinLines ({ "! Major pentatonic, just", "9/8", "5/4", "3/2", "5/3", "2/1" });

    return equalStepsText (12);
}

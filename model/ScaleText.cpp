/*
 * Turns scale text into pitches in cents, and writes such text for equal divisions of the octave.
 * parseScaleText takes the text from the tuning, splits it into lines, cuts each into a pitch and
 * a label, and converts the pitch through parsePitchCents. The pitches gather in a local list that
 * reaches the tuning only after every check has passed, so a failed parse leaves the earlier
 * degrees and period in place.
 */
#include "model/ScaleText.h"
#include "model/Tuning.h"
#include <cmath>

juce::StringArray splitScaleLines (const juce::String& text)
{
    juce::StringArray lines;
    auto p = text.getCharPointer();
    auto lineStart = p;

    while (! p.isEmpty())
    {
        const auto here = p;
        const auto c = p.getAndAdvance();

        if (c == '\n' || c == '\r')
        {
            lines.add (juce::String (lineStart, here));

            // CR LF is one ending: taken as two, it would add a blank line and shift the line
            // numbers in error messages.
            if (c == '\r' && *p == '\n')
                ++p;

            lineStart = p;
        }
    }

    // What follows the last ending is a line too, even when empty: "a\n" gives "a" and "", and an
    // empty text gives one empty line.
    lines.add (juce::String (lineStart, p));
    return lines;
}

namespace
{
    bool isDigitsOnly (const juce::String& s)
    {
        return s.isNotEmpty() && s.containsOnly ("0123456789");
    }

    // The ratio of two digit strings in cents, or false when either is 0 or the result
    // overflows (digits beyond what a double holds).
    bool ratioCents (const juce::String& numerator, const juce::String& denominator, double& cents)
    {
        // This also refuses signs, inner spaces and a second slash: "3/2/1" arrives with the
        // denominator "2/1".
        if (! isDigitsOnly (numerator) || ! isDigitsOnly (denominator))
            return false;

        const double n = numerator.getDoubleValue();
        const double d = denominator.getDoubleValue();

        if (! (n > 0.0) || ! (d > 0.0))
            return false;

        const double value = 1200.0 * std::log2 (n / d);

        if (! std::isfinite (value))
            return false;

        cents = value;
        return true;
    }
}

bool parsePitchCents (const juce::String& rawToken, double& cents)
{
    const auto token = rawToken.trim();

    if (token.isEmpty())
        return false;

    // The point alone decides the kind: "2." is 2 cents, while "2" is the ratio 2/1, which is 1200
    // cents.
    if (token.containsChar ('.'))
    {
        if (! token.containsOnly ("-+0123456789."))
            return false;

        // A number too long for a double would make every later sum infinite or NaN.
        const double value = token.getDoubleValue();

        if (! std::isfinite (value))
            return false;

        cents = value;
        return true;
    }

    if (token.containsChar ('/'))
        return ratioCents (token.upToFirstOccurrenceOf ("/", false, false),
                           token.fromFirstOccurrenceOf ("/", false, false),
                           cents);

    return ratioCents (token, "1", cents);
}

bool parseScaleText (Tuning& tuning)
{
    // Scale text leaves out the starting note, so 1/1 is put in as degree 0.
    std::vector<ScaleDegree> pitches { { 0.0, "1/1" } };
    const auto lines = splitScaleLines (tuning.scale);

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();

        if (line.isEmpty() || line.startsWithChar ('!'))
            continue;

        const auto token = line.upToFirstOccurrenceOf (" ", false, false)
                               .upToFirstOccurrenceOf ("\t", false, false);
        auto label = line.substring (token.length()).trim();

        if (label.isEmpty())
            label = token;

        double cents = 0.0;

        if (! parsePitchCents (token, cents))
        {
            tuning.error = "line " + juce::String (i + 1) + ": '" + token
                         + "' is not cents (386.3) or a ratio (5/4)";
            return false;
        }

        pitches.push_back ({ cents, label });
    }

    // The 1/1 put in above counts as one entry, so two entries mean one pitch line.
    if (pitches.size() < 2)
    {
        tuning.error = "the scale needs at least one line (its last line is the period)";
        return false;
    }

    if (! (pitches.back().cents > 0.0))
    {
        tuning.error = "the period (the last line) has to be above 1/1";
        return false;
    }

    tuning.period = pitches.back().cents;
    pitches.pop_back();
    tuning.degrees = std::move (pitches);
    tuning.error = {};
    return true;
}

juce::String equalStepsText (int n)
{
    n = juce::jlimit (1, 200, n);

    juce::String text;
    text << "! " << n << " equal steps to the octave\n";

    // For n = 12 this writes 100.000 to 1100.000; for n = 1 it writes nothing and only the octave
    // remains. The fixed decimals keep a point in each number, without which parsePitchCents would
    // read it as a ratio.
    for (int i = 1; i < n; ++i)
        text << juce::String (i * 1200.0 / n, 3) << "\n";

    text << "2/1";
    return text;
}

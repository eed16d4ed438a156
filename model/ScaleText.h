#pragma once
#include <juce_core/juce_core.h>

struct Tuning;

// Splits text into lines at LF, CR LF or CR, keeping every line (blank ones too), so that
// index + 1 is the line number.
juce::StringArray splitScaleLines (const juce::String& text);

// Reads one pitch token into cents: "386.3" (cents), "5/4" (a ratio) or "3" (the ratio
// 3/1). The token is trimmed first; false for anything else, including an empty token.
bool parsePitchCents (const juce::String& token, double& cents);

// Parses the tuning's scale text. On success sets degrees and period and empties error;
// on failure sets only error (with the line of the first bad pitch) and returns false.
bool parseScaleText (Tuning& tuning);

// The scale text of n equal steps to the octave (n clamped to 1..200).
juce::String equalStepsText (int n);

#pragma once
#include <juce_core/juce_core.h>

// The pitch-analysis report of the "--probe" mode: the pitch at a moment of a sound
// file, the steadier pitch over the second from there, and the wavetable the program
// would capture from that point.

// A number in the general form with at most six significant digits: trailing zeros and
// a trailing point dropped, the exponent form (two exponent digits at least, as 1e-05)
// when the decimal exponent is below -4 or at least 6. Independent of the locale.
juce::String generalNumberText (double value);

// The report text of the file measured at `seconds` (lines end in "\n"), or the reader's
// error phrase followed by "\n" when the file cannot be read.
juce::String probeReportText (const juce::File& audioFile, double seconds);

// The report's file: the sound file with its extension replaced by "probe.txt".
juce::File probeReportFile (const juce::File& audioFile);

// Measures the file and stores the report beside it with CR LF line ends, through a
// hidden temporary file that replaces the target. False when it could not be stored
// (nothing is said about it).
bool writeProbeReport (const juce::File& audioFile, double seconds);

#pragma once
#include <juce_core/juce_core.h>

// Tap tempo: records a tap at `nowSeconds` in the list (oldest first) and returns the
// tempo the taps in it measure, in beats per minute, or 0 with fewer than two taps. A tap
// more than 2 s after the last one starts a new run; the list keeps the last 9 taps. The
// result is not clamped: two quick taps may measure more than any song allows.
double tapTempo (juce::Array<double>& tapTimes, double nowSeconds);

// The same at the present moment of the high-resolution clock.
double tapTempo (juce::Array<double>& tapTimes);

// Seconds of the high-resolution clock: the time a tap is taken at.
double tapClockSeconds();

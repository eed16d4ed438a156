#pragma once
#include "engine/effects/Biquad.h"

// Second-order filters of the Audio EQ Cookbook (Robert Bristow-Johnson). Each clamps its
// frequency to 10 ... 0.49 x rate, works in double precision, writes the five
// coefficients of the section (divided by a0) and leaves its states alone.
void makeLowShelf (Biquad& section, double rate, double frequency, double gainDb) noexcept;
void makeHighShelf (Biquad& section, double rate, double frequency, double gainDb) noexcept;
void makePeakFilter (Biquad& section, double rate, double frequency, double q, double gainDb) noexcept;
void makeLowPass (Biquad& section, double rate, double frequency, double q) noexcept;
void makeHighPass (Biquad& section, double rate, double frequency, double q) noexcept;

// Sets the section from raw coefficients by dividing all five by a0.
void normaliseBiquad (Biquad& section, double b0, double b1, double b2, double a0, double a1, double a2) noexcept;

// The terms of a peaking filter: cos(w0), sin(w0) / (2Q) and 10^(gainDb / 40).
struct PeakTerms { double cosW0, alpha, amplitude; };
PeakTerms peakFilterTerms (double rate, double frequency, double q, double gainDb) noexcept;

// exp(-2 pi f / rate) with f clamped to 10 ... 0.49 x rate: the coefficient of a one-pole low-pass.
float onePoleCoefficient (double rate, double frequency) noexcept;

// 10^(dB / 20) in single precision.
float decibelsToGain (float db) noexcept;

// Limits a frequency to 10 ... 0.49 x rate.
double clampFilterFrequency (double rate, double frequency) noexcept;

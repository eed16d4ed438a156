/*
 * Turns musical filter settings into biquad coefficients. The shelf, peak and pass designers share
 * one path: clamp the frequency, convert it to an angle per sample, build six raw coefficients in
 * double, then let normaliseBiquad scale and store them. Nothing is kept between calls, so a
 * running section can be redesigned without losing its signal history.
 */
#include "engine/effects/FilterDesign.h"
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
}

double clampFilterFrequency (double rate, double f) noexcept
{
    const double top = 0.49 * rate;
    // The negated test also sends NaN to 10. At 48000 the top is 23520, so 30000 becomes 23520.
    return ! (f >= 10.0) ? 10.0 : (f > top ? top : f);
}

void normaliseBiquad (Biquad& s, double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    // Narrowing to float comes after the division, so rounding happens once per coefficient; a0
    // must not be zero.
    s.b0 = (float) (b0 / a0);
    s.b1 = (float) (b1 / a0);
    s.b2 = (float) (b2 / a0);
    s.a1 = (float) (a1 / a0);
    s.a2 = (float) (a2 / a0);
}

void makeLowShelf (Biquad& s, double rate, double f, double gainDb) noexcept
{
    const double w0 = twoPi * clampFilterFrequency (rate, f) / rate;
    // A is the square root of the shelf's linear gain, which reaches A * A at DC: 6 dB gives A =
    // 1.413 and a gain of about 1.995.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double c = std::cos (w0);
    // Equals 2 * sqrt (A) * alpha with Q fixed at 1 / sqrt (2).
    const double sq = 2.0 * std::sqrt (A) * std::sin (w0) / std::sqrt (2.0);
    normaliseBiquad (s,
                     A * ((A + 1) - (A - 1) * c + sq),
                     2 * A * ((A - 1) - (A + 1) * c),
                     A * ((A + 1) - (A - 1) * c - sq),
                     (A + 1) + (A - 1) * c + sq,
                     -2 * ((A - 1) + (A + 1) * c),
                     (A + 1) + (A - 1) * c - sq);
}

void makeHighShelf (Biquad& s, double rate, double f, double gainDb) noexcept
{
    const double w0 = twoPi * clampFilterFrequency (rate, f) / rate;
    const double A = std::pow (10.0, gainDb / 40.0);
    const double c = std::cos (w0);
    const double sq = 2.0 * std::sqrt (A) * std::sin (w0) / std::sqrt (2.0);
    // Mirrors the low shelf: the gain is A * A at half the rate and 1 at DC.
    normaliseBiquad (s,
                     A * ((A + 1) + (A - 1) * c + sq),
                     -2 * A * ((A - 1) + (A + 1) * c),
                     A * ((A + 1) + (A - 1) * c - sq),
                     (A + 1) - (A - 1) * c + sq,
                     2 * ((A - 1) - (A + 1) * c),
                     (A + 1) - (A - 1) * c - sq);
}

PeakTerms peakFilterTerms (double rate, double f, double q, double gainDb) noexcept
{
    const double w0 = twoPi * clampFilterFrequency (rate, f) / rate;
    // q must not be zero, since it divides the sine.
    return { std::cos (w0), std::sin (w0) / (2.0 * q), std::pow (10.0, gainDb / 40.0) };
}

void makePeakFilter (Biquad& s, double rate, double f, double q, double gainDb) noexcept
{
    const auto t = peakFilterTerms (rate, f, q, gainDb);
    // At 0 dB the amplitude is 1, so numerator and denominator match and the signal passes
    // unchanged.
    normaliseBiquad (s,
                     1 + t.alpha * t.amplitude,
                     -2 * t.cosW0,
                     1 - t.alpha * t.amplitude,
                     1 + t.alpha / t.amplitude,
                     -2 * t.cosW0,
                     1 - t.alpha / t.amplitude);
}

void makeLowPass (Biquad& s, double rate, double f, double q) noexcept
{
    const double w0 = twoPi * clampFilterFrequency (rate, f) / rate;
    const double c = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    // The numerator sums to 2 * (1 - c), as does the denominator, giving unity gain at DC.
    normaliseBiquad (s, (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void makeHighPass (Biquad& s, double rate, double f, double q) noexcept
{
    const double w0 = twoPi * clampFilterFrequency (rate, f) / rate;
    const double c = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    // The numerator sums to zero, so DC is blocked.
    normaliseBiquad (s, (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

float onePoleCoefficient (double rate, double f) noexcept
{
    // The clamp's lower limit keeps the result below 1 for a positive rate; 1000 at 48000 gives
    // about 0.877.
    return (float) std::exp (-twoPi * clampFilterFrequency (rate, f) / rate);
}

float decibelsToGain (float db) noexcept
{
    return std::pow (10.0f, db / 20.0f);
}

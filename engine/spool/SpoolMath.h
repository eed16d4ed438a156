#pragma once
#include <cmath>

// Small helpers of the Spool's arithmetic.
namespace spoolmath
{
constexpr double twoPi = 6.283185307179586;
constexpr double pi = 3.141592653589793;

// Limits v to lo ... hi; a value that is not a number becomes lo, so a bad setting can
// never reach the sound.
inline float clampf (float v, float lo, float hi) noexcept { return ! (v >= lo) ? lo : (v > hi ? hi : v); }
inline double clampd (double v, double lo, double hi) noexcept { return ! (v >= lo) ? lo : (v > hi ? hi : v); }

// Wraps x into [0, length).
inline double wrap (double x, double length) noexcept
{
    // The common cases, one turn either way, without a division.
    if (x >= 0.0)
    {
        if (x < length)
            return x;
        if (x < 2.0 * length)
            return x - length;
    }
    else if (x >= -length)
    {
        const double w = x + length;
        return w < length ? w : 0.0;
    }

    double w = x - std::floor (x / length) * length;
    return (w >= length || w < 0.0) ? 0.0 : w;
}

// Wraps a phase that moved by less than one cycle back into [0, 1).
inline double wrapPhase (double phase) noexcept
{
    if (phase >= 1.0)
        return phase - 1.0 < 1.0 ? phase - 1.0 : phase - std::floor (phase);
    if (phase < 0.0)
        return phase + 1.0 >= 0.0 ? phase + 1.0 : phase - std::floor (phase);
    return phase;
}

// Brings one-pole filtered uniform noise back to unit standard deviation.
inline float noiseNormaliser (double p) noexcept { return (float) (std::sqrt ((1.0 + p) / (1.0 - p)) / 0.57735); }
} // namespace spoolmath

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
    double w = x - std::floor (x / length) * length;
    return (w >= length || w < 0.0) ? 0.0 : w;
}

// Brings one-pole filtered uniform noise back to unit standard deviation.
inline float noiseNormaliser (double p) noexcept { return (float) (std::sqrt ((1.0 + p) / (1.0 - p)) / 0.57735); }
} // namespace spoolmath

#pragma once
#include <cmath>

// Per-sample shapes that the effects need many times per sample, computed without the
// library's slower general routines. Both agree with the library functions to within a
// few parts in ten million over the whole range.
namespace fastmath
{
// tanh(x) as a ratio of two polynomials, exact to float precision; beyond +/-7.9 it is +/-1.
inline float tanh (float x) noexcept
{
    constexpr float limit = 7.90531110763549805f;
    if (! (std::abs (x) >= 0.0004f))
        return x; // small values, and NaN passed on so that a blown-up chain is noticed
    x = x > limit ? limit : (x < -limit ? -limit : x);

    const float x2 = x * x;
    float p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    p *= x;

    float q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    return p / q;
}

// sin(2 pi x) for any x (x in cycles), from an odd polynomial over a quarter cycle.
inline float sinCycles (double cycles) noexcept
{
    // The nearest whole number of cycles, without a library call.
    const double shifted = cycles + 0.5;
    auto whole = (long long) shifted;
    if ((double) whole > shifted)
        --whole;
    float p = (float) (cycles - (double) whole); // -0.5 ... 0.5
    if (p > 0.25f)
        p = 0.5f - p;
    else if (p < -0.25f)
        p = -0.5f - p;

    const float x = p * 6.283185307179586f; // -pi/2 ... pi/2
    const float x2 = x * x;
    float s = -2.5052108e-8f;
    s = s * x2 + 2.7557319e-6f;
    s = s * x2 - 1.9841270e-4f;
    s = s * x2 + 8.3333333e-3f;
    s = s * x2 - 1.6666667e-1f;
    return x + x * x2 * s;
}

// cos(2 pi x) for x in cycles.
inline float cosCycles (double cycles) noexcept { return sinCycles (cycles + 0.25); }
} // namespace fastmath

#pragma once
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

// Per-sample shapes that the effects need many times per sample, computed without the
// library's slower general routines. Each agrees with the library function to within a
// few parts in a million or better over the range it states.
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

// sin(2 pi x) for x within a quarter cycle of 0, from an odd polynomial.
inline float sinQuarterCycles (float p) noexcept
{
    const float x = p * 6.283185307179586f; // -pi/2 ... pi/2
    const float x2 = x * x;
    float s = -2.5052108e-8f;
    s = s * x2 + 2.7557319e-6f;
    s = s * x2 - 1.9841270e-4f;
    s = s * x2 + 8.3333333e-3f;
    s = s * x2 - 1.6666667e-1f;
    return x + x * x2 * s;
}

// sin(2 pi p) for p in -0.5 ... 0.5 cycles. Beyond a quarter cycle the phase is
// reflected about the nearer half cycle, with a minimum instead of a branch, so loops
// over a block of phases can run it four at a time.
inline float sinReducedCycles (float p) noexcept
{
    const float q = std::abs (p);
    return sinQuarterCycles (std::copysign (std::min (q, 0.5f - q), p));
}

// A phase of 0 ... 1.5 cycles brought to -0.5 ... 0.5 for sinReducedCycles; gives the
// same value as sinCycles's own reduction.
inline float reducePhase (double cycles) noexcept
{
    return (float) (cycles - (cycles + 0.5 >= 1.0 ? 1.0 : 0.0));
}

// Any phase in cycles brought to -0.5 ... 0.5 for sinReducedCycles, as sinCycles
// reduces it.
inline float reduceCycles (double cycles) noexcept
{
    // The nearest whole number of cycles, without a library call.
    const double shifted = cycles + 0.5;
    auto whole = (long long) shifted;
    if ((double) whole > shifted)
        --whole;
    return (float) (cycles - (double) whole);
}

// sin(2 pi x) for any x (x in cycles).
inline float sinCycles (double cycles) noexcept
{
    float p = reduceCycles (cycles); // -0.5 ... 0.5
    if (p > 0.25f)
        p = 0.5f - p;
    else if (p < -0.25f)
        p = -0.5f - p;
    return sinQuarterCycles (p);
}

// sin(2 pi x) for x in 0 ... 1.5 cycles (a phase that is kept wrapped), as sinCycles
// gives it but without its general reduction.
inline float sinPhaseCycles (double cycles) noexcept
{
    float p = reducePhase (cycles);
    if (p > 0.25f)
        p = 0.5f - p;
    else if (p < -0.25f)
        p = -0.5f - p;
    return sinQuarterCycles (p);
}

// cos(2 pi x) for x in cycles.
inline float cosCycles (double cycles) noexcept { return sinCycles (cycles + 0.25); }

// 2^x for -125 < x < 125, from a polynomial over half an octave either side of the
// nearest whole power; within about two parts in ten million of the library function.
// Free of branches and calls, so loops over a block can run it four at a time.
inline float exp2InRange (float x) noexcept
{
    const float shifted = x + 0.5f;
    int whole = (int) shifted;
    whole -= (float) whole > shifted ? 1 : 0; // the floor, also below 0
    const float f = x - (float) whole; // -0.5 ... 0.5
    float p = 1.5252733804e-05f;
    p = p * f + 1.5403530393e-04f;
    p = p * f + 1.3333558146e-03f;
    p = p * f + 9.6181291076e-03f;
    p = p * f + 5.5504108665e-02f;
    p = p * f + 2.4022650696e-01f;
    p = p * f + 6.9314718056e-01f;
    p = p * f + 1.0000000000e+00f;
    return p * std::bit_cast<float> ((uint32_t) (whole + 127) << 23);
}

// 2^x for any x.
inline float exp2 (float x) noexcept
{
    if (! (x > -125.0f && x < 125.0f))
        return std::exp2 (x); // far out, and not a number
    return exp2InRange (x);
}

// tan(x) for 0 <= x < 1.45 (up to 83 degrees, what the swept filters need), as a ratio
// of two polynomials; within a few parts in a million of the library function. Free of
// branches and calls, so loops over a block can run it four at a time.
inline float tanInRange (float x) noexcept
{
    const float x2 = x * x;
    const float p = x * (135135.0f + x2 * (-17325.0f + x2 * (378.0f - x2)));
    const float q = 135135.0f + x2 * (-62370.0f + x2 * (3150.0f - 28.0f * x2));
    return p / q;
}

// tan(x) for any x: tanInRange where it holds, the library elsewhere.
inline float tan (float x) noexcept
{
    if (! (x >= 0.0f && x < 1.45f))
        return std::tan (x);
    return tanInRange (x);
}

// log2(x) for normal numbers x > 0, from the exponent and a series in the mantissa;
// within about one part in ten million of the library function. Free of branches and
// calls, so loops over a block can run it four at a time.
inline float log2InRange (float x) noexcept
{
    const uint32_t bits = std::bit_cast<uint32_t> (x);
    const uint32_t mantissa = (bits & 0x007fffffu) | 0x3f800000u; // 1 ... 2
    // Mantissas above the square root of 2 count as half of themselves, one octave up
    // (halved exactly by lowering their exponent).
    const bool high = std::bit_cast<float> (mantissa) > 1.41421356f;
    const int exponent = (int) (bits >> 23) - 127 + (high ? 1 : 0);
    const float centred = std::bit_cast<float> (mantissa - (high ? 0x00800000u : 0u));
    // ln m = 2 atanh (s), s = (m - 1) / (m + 1), |s| < 0.172
    const float s = (centred - 1.0f) / (centred + 1.0f);
    const float s2 = s * s;
    const float series = s * (2.0f + s2 * (0.666666667f + s2 * (0.4f + s2 * (0.285714286f + s2 * 0.222222222f))));
    return (float) exponent + series * 1.44269504f;
}

// log2(x) for any x: zero, negative values and values that are not normal numbers go
// to the library.
inline float log2 (float x) noexcept
{
    if (! (x >= 1.17549435e-38f && x < 3.0e38f))
        return std::log2 (x);
    return log2InRange (x);
}
} // namespace fastmath

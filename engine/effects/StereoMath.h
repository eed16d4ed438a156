#pragma once
#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

// The two channels of a stereo effect side by side in one vector register (lanes: left,
// right, two unused), so that one instruction does for both channels what the scalar
// code does for one. Every lane sees exactly the arithmetic of the scalar code.
using StereoFloat = float __attribute__ ((vector_size (16)));
using StereoMask = int32_t __attribute__ ((vector_size (16)));

inline StereoFloat stereo (float left, float right) noexcept { return StereoFloat { left, right, 0.0f, 0.0f }; }

// A left and a right sample from memory into lanes 0 and 1 (lanes 2 and 3 zero), in
// two loads and one shuffle.
inline StereoFloat stereoAt (const float* left, const float* right) noexcept
{
    return (StereoFloat) _mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right));
}


// fastmath::tanh of both lanes: the same ratio of polynomials, the same limits, and small
// values (and NaN) passed unchanged, picked by masks instead of branches.
inline StereoFloat tanhStereo (StereoFloat x) noexcept
{
    constexpr float limit = 7.90531110763549805f;
    const StereoFloat magnitude = (StereoFloat) ((StereoMask) x & 0x7fffffff);
    const StereoMask shaped = magnitude >= 0.0004f;

    StereoFloat c = x > limit ? (StereoFloat) { limit, limit, limit, limit } : x;
    c = c < -limit ? (StereoFloat) { -limit, -limit, -limit, -limit } : c;

    const StereoFloat x2 = c * c;
    StereoFloat p = x2 * -2.76076847742355e-16f + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    p *= c;

    StereoFloat q = x2 * 1.19825839466702e-06f + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    return shaped ? p / q : x;
}

// sin(2 pi p) of four phases already brought to -0.5 ... 0.5 (fastmath::reducePhase or
// fastmath::reduceCycles), each lane exactly as fastmath::sinCycles gives it: the same
// fold into a quarter cycle and the same polynomial, four at a time.
inline StereoFloat sinReducedFour (StereoFloat p) noexcept
{
    // Beyond a quarter cycle the phase is reflected about the nearer half cycle: the
    // smaller of |p| and 0.5 - |p| with the sign of p, which is the scalar fold exactly.
    const StereoMask bits = (StereoMask) p;
    const StereoFloat magnitude = (StereoFloat) (bits & 0x7fffffff);
    const StereoFloat folded = __builtin_ia32_minps (magnitude, 0.5f - magnitude);
    p = (StereoFloat) ((StereoMask) folded | (bits & (int32_t) 0x80000000));
    const StereoFloat x = p * 6.283185307179586f;
    const StereoFloat x2 = x * x;
    StereoFloat s = x2 * -2.5052108e-8f + 2.7557319e-6f;
    s = s * x2 - 1.9841270e-4f;
    s = s * x2 + 8.3333333e-3f;
    s = s * x2 - 1.6666667e-1f;
    return x + x * x2 * s;
}

// Runs a shape that treats each lane alike over count samples of one channel, four
// samples at a time (the last few in a partly filled vector): out[i] = shape (in[i]).
template <typename Shape>
inline void mapFourAtATime (const float* in, float* out, int count, Shape shape) noexcept
{
    int j = 0;
    for (; j + 4 <= count; j += 4)
    {
        StereoFloat x;
        std::memcpy (&x, in + j, sizeof (x));
        const StereoFloat y = shape (x);
        std::memcpy (out + j, &y, sizeof (y));
    }
    if (j < count)
    {
        StereoFloat x = {};
        for (int lane = 0; lane < count - j; ++lane)
            x[lane] = in[j + lane];
        const StereoFloat y = shape (x);
        for (int lane = 0; lane < count - j; ++lane)
            out[j + lane] = y[lane];
    }
}

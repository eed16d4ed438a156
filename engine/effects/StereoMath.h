#pragma once
#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

// The two channels of a stereo effect side by side in one vector register (lanes: left,
// right, two unused), so that one instruction does for both channels what the scalar
// code does for one. Every lane sees exactly the arithmetic of the scalar code.
using StereoFloat = float __attribute__ ((vector_size (16)));
using StereoMask = int32_t __attribute__ ((vector_size (16)));

// Lanes 2 and 3 repeat the pair: they are never read, and filling them so takes no
// instruction that clears half a register (which some instruction-counting tools cannot
// run in AVX2 code).
inline StereoFloat stereo (float left, float right) noexcept
{
    return (StereoFloat) _mm_unpacklo_ps (_mm_set1_ps (left), _mm_set1_ps (right));
}

// A left and a right sample from memory into lanes 0 and 1 (lanes 2 and 3 zero), in
// two loads and one shuffle.
inline StereoFloat stereoAt (const float* left, const float* right) noexcept
{
    return (StereoFloat) _mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right));
}


// Eight lanes, for the loops that are built a second time for AVX2 (see Avx2Loops.h).
// The shapes written for any width are always inlined into that AVX2 code, so the
// compiler's note that passing eight lanes without AVX would change the calling
// convention never applies; it is silenced for the files that use them.
using EightFloats = float __attribute__ ((vector_size (32)));
#pragma GCC diagnostic ignored "-Wpsabi"

// fastmath::tanh of every lane: the same ratio of polynomials, the same limits, and small
// values (and NaN) passed unchanged, picked by masks instead of branches.
template <typename Lanes>
__attribute__ ((always_inline)) inline Lanes tanhLanes (Lanes x) noexcept
{
    using Mask = decltype (x < x);
    constexpr float limit = 7.90531110763549805f;
    const Lanes magnitude = (Lanes) ((Mask) x & 0x7fffffff);
    const Mask shaped = magnitude >= 0.0004f;

    Lanes c = x > limit ? Lanes {} + limit : x;
    c = c < -limit ? Lanes {} - limit : c;

    const Lanes x2 = c * c;
    Lanes p = x2 * -2.76076847742355e-16f + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    p *= c;

    Lanes q = x2 * 1.19825839466702e-06f + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    return shaped ? p / q : x;
}

inline StereoFloat tanhStereo (StereoFloat x) noexcept { return tanhLanes (x); }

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

// Runs a shape that treats each lane alike over count samples of one channel, a vector of
// Lanes at a time (the last few in a partly filled vector): out[i] = shape (in[i]).
template <typename Lanes, typename Shape>
__attribute__ ((always_inline)) inline void mapLanes (const float* in, float* out, int count, const Shape& shape) noexcept
{
    constexpr int width = (int) (sizeof (Lanes) / sizeof (float));
    int j = 0;
    for (; j + width <= count; j += width)
    {
        Lanes x;
        std::memcpy (&x, in + j, sizeof (x));
        const Lanes y = shape (x);
        std::memcpy (out + j, &y, sizeof (y));
    }
    if (j < count)
    {
        Lanes x = {};
        for (int lane = 0; lane < count - j; ++lane)
            x[lane] = in[j + lane];
        const Lanes y = shape (x);
        for (int lane = 0; lane < count - j; ++lane)
            out[j + lane] = y[lane];
    }
}

// mapLanes four samples at a time.
template <typename Shape>
inline void mapFourAtATime (const float* in, float* out, int count, Shape shape) noexcept
{
    mapLanes<StereoFloat> (in, out, count, shape);
}

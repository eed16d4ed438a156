#pragma once
#include <cstdint>

// The two channels of a stereo effect side by side in one vector register (lanes: left,
// right, two unused), so that one instruction does for both channels what the scalar
// code does for one. Every lane sees exactly the arithmetic of the scalar code.
using StereoFloat = float __attribute__ ((vector_size (16)));
using StereoMask = int32_t __attribute__ ((vector_size (16)));

inline StereoFloat stereo (float left, float right) noexcept { return StereoFloat { left, right, 0.0f, 0.0f }; }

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

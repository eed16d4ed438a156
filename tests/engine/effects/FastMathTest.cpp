/*
 * Sweeps fast approximations over dense grids of inputs, keeps the largest error against the
 * standard library and checks that one figure at the end. Exact comparisons cover special points:
 * zero, saturation and arguments beyond the approximated range. The two-lane tanh is held to the
 * scalar one bit for bit, so the scalar's accuracy bound carries over to it.
 */
#include "engine/effects/FastMath.h"
#include "engine/effects/StereoMath.h"
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

TEST (FastMath, AgreesWithTheLibraryFunctions)
{
    double worstTanh = 0.0, worstSin = 0.0, worstCos = 0.0;
    for (int i = -200000; i <= 200000; ++i)
    {
        const float x = (float) i * 0.0001f; // -20 ... 20
        worstTanh = std::max (worstTanh, (double) std::abs (fastmath::tanh (x) - std::tanh (x)));
        // Counted in turns, not radians, so the library gets it times two pi; i = 200000 gives
        // 7.42 turns, so many periods of both signs are covered.
        const double cycles = i * 0.0000371;
        worstSin = std::max (worstSin, std::abs (fastmath::sinCycles (cycles) - std::sin (6.283185307179586 * cycles)));
        worstCos = std::max (worstCos, std::abs (fastmath::cosCycles (cycles) - std::cos (6.283185307179586 * cycles)));
    }
    EXPECT_LT (worstTanh, 1.0e-6);
    EXPECT_LT (worstSin, 1.0e-6);
    EXPECT_LT (worstCos, 1.0e-6);
    EXPECT_EQ (fastmath::tanh (0.0f), 0.0f);
    EXPECT_EQ (fastmath::tanh (100.0f), 1.0f);
    EXPECT_EQ (fastmath::tanh (-100.0f), -1.0f);
}

TEST (FastMath, PowersTangentsAndLogarithmsAgreeWithTheLibrary)
{
    // Relative errors over the ranges the effects use: the swept filters' pitch powers
    // and tangents, the compressor's levels in decibels and back.
    double worstExp2 = 0.0, worstTan = 0.0, worstLog2 = 0.0;
    for (int i = 0; i <= 200000; ++i)
    {
        const float e = -40.0f + (float) i * 0.0004f; // -40 ... 40
        worstExp2 = std::max (worstExp2, std::abs (fastmath::exp2 (e) / std::exp2 ((double) e) - 1.0));
        const float t = (float) i * 0.00000724f; // 0 ... 1.448
        // The tangent of 0 is 0, which would make the ratio divide by zero.
        if (t > 0.0f)
            worstTan = std::max (worstTan, std::abs (fastmath::tan (t) / std::tan ((double) t) - 1.0));
        const float l = std::exp2 (-30.0f + (float) i * 0.0002f); // 2^-30 ... 2^10
        // A plain difference, not a ratio: at i = 150000, l is 1 and its logarithm 0.
        worstLog2 = std::max (worstLog2, std::abs (fastmath::log2 (l) - std::log2 ((double) l)));
    }
    EXPECT_LT (worstExp2, 1.0e-6);
    EXPECT_LT (worstTan, 2.0e-6);
    EXPECT_LT (worstLog2, 1.0e-6);

    // Outside their ranges they are the library functions.
    EXPECT_EQ (fastmath::exp2 (200.0f), std::exp2 (200.0f));
    EXPECT_TRUE (std::isnan (fastmath::log2 (-1.0f)));
    EXPECT_EQ (fastmath::tan (2.0f), std::tan (2.0f));
}

TEST (FastMath, StereoTanhIsTheScalarTanhInBothLanes)
{
    // Bit for bit, so that effects running both channels at once sound as before.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = -100000; i <= 100000; ++i)
    {
        // At i = 0 the lanes get +0 and -0, which only the comparison of bit patterns below tells
        // apart.
        const float l = (float) i * 0.00011f, r = -(float) i * 0.0000037f; // -11 ... 11, and small values
        const StereoFloat t = tanhStereo (stereo (l, r));
        ASSERT_EQ (std::bit_cast<uint32_t> (t[0]), std::bit_cast<uint32_t> (fastmath::tanh (l))) << l;
        ASSERT_EQ (std::bit_cast<uint32_t> (t[1]), std::bit_cast<uint32_t> (fastmath::tanh (r))) << r;
    }
    const StereoFloat edges = tanhStereo (stereo (nan, -1.0e30f));
    EXPECT_TRUE (std::isnan (edges[0]));
    EXPECT_EQ (edges[1], -1.0f);
}

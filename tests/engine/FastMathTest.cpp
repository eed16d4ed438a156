/*
 * Sweeps the fast tanh, sine and cosine against the standard library, keeps the largest error of
 * each under 1e-6, and pins tanh to exact values at zero and far out.
 */
#include "engine/effects/FastMath.h"
#include <gtest/gtest.h>
#include <cmath>

TEST (FastMath, AgreesWithTheLibraryFunctions)
{
    double worstTanh = 0.0, worstSin = 0.0, worstCos = 0.0;
    for (int i = -200000; i <= 200000; ++i)
    {
        const float x = (float) i * 0.0001f; // -20 ... 20
        worstTanh = std::max (worstTanh, (double) std::abs (fastmath::tanh (x) - std::tanh (x)));
        // This sweep runs from -7.42 to 7.42 cycles, so it covers negative input and wrapping.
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

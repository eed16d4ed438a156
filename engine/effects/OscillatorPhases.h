#pragma once
#include "engine/effects/FastMath.h"
#include <cmath>
#include <emmintrin.h>

// The phases of the effects' slow oscillators over a stretch of samples: first the phase
// of every sample, stepped from one to the next, then each brought to -0.5 ... 0.5
// cycles for fastmath::sinReducedCycles, which the processor does several at a time.
namespace oscillatorphases
{
// Stores the phase of count samples (in 0 ... 1 cycles) and moves it on past them.
inline void step (double& phase, double increment, int count, double* cycles) noexcept // audio thread
{
#pragma GCC unroll 4
    for (int j = 0; j < count; ++j)
    {
        cycles[j] = phase;
        phase += increment;
        if (phase >= 1.0)
            phase -= std::floor (phase);
    }
}

// fastmath::reducePhase of cycles[j] + offset (offset 0 or a quarter cycle), four at a
// time in two pairs of doubles, each lane with the scalar steps.
template <bool quarterLater>
inline void reduceWithOffset (const double* cycles, int count, float* reduced) noexcept // audio thread
{
    const __m128d half = _mm_set1_pd (0.5), one = _mm_set1_pd (1.0), quarter = _mm_set1_pd (0.25);
    const auto reducePair = [&] (__m128d c)
    {
        if constexpr (quarterLater)
            c = _mm_add_pd (c, quarter);
        return _mm_cvtpd_ps (_mm_sub_pd (c, _mm_and_pd (_mm_cmpge_pd (_mm_add_pd (c, half), one), one)));
    };
    int j = 0;
    for (; j + 4 <= count; j += 4)
    {
        const __m128 low = reducePair (_mm_loadu_pd (cycles + j));
        const __m128 high = reducePair (_mm_loadu_pd (cycles + j + 2));
        _mm_storeu_ps (reduced + j, _mm_movelh_ps (low, high));
    }
    for (; j < count; ++j)
        reduced[j] = fastmath::reducePhase (quarterLater ? cycles[j] + 0.25 : cycles[j]);
}

// The phases brought to -0.5 ... 0.5.
inline void reduce (const double* cycles, int count, float* reduced) noexcept // audio thread
{
    reduceWithOffset<false> (cycles, count, reduced);
}

// The phases a quarter cycle later, brought to -0.5 ... 0.5.
inline void reduceQuarterLater (const double* cycles, int count, float* reduced) noexcept // audio thread
{
    reduceWithOffset<true> (cycles, count, reduced);
}
} // namespace oscillatorphases

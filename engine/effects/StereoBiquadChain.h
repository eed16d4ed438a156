#pragma once
#include "engine/effects/Biquad.h"
#include "engine/effects/StereoBiquad.h"

// A stereo chain of sections (filters[2s] the left and filters[2s + 1] the right half of
// section s), run as a pipeline with two sections to a vector: while one section filters
// sample n, the next filters sample n - 1, so each vector step does the work of two
// sections. Every section still sees its samples in order and does exactly the
// arithmetic of StereoBiquad::process, so the output is the same as running each sample
// through the sections one after the other.
namespace stereochain
{
// Lanes 0 and 1 of a, then lanes 0 and 1 of b.
inline StereoFloat lowHalves (StereoFloat a, StereoFloat b) noexcept
{
    return __builtin_shufflevector (a, b, 0, 1, 4, 5);
}

// Lanes 2 and 3 of a, then lanes 0 and 1 of b.
inline StereoFloat highThenLow (StereoFloat a, StereoFloat b) noexcept
{
    return __builtin_shufflevector (a, b, 2, 3, 4, 5);
}

// Lanes 2 and 3 of a in lanes 0 and 1.
inline StereoFloat highHalf (StereoFloat a) noexcept { return __builtin_shufflevector (a, a, 2, 3, 2, 3); }

// Two stereo sections in one vector: the first in lanes 0 and 1, the second in 2 and 3.
inline StereoBiquad joinSections (const StereoBiquad& a, const StereoBiquad& b) noexcept
{
    StereoBiquad j = a;
    j.b0 = lowHalves (a.b0, b.b0);
    j.b1 = lowHalves (a.b1, b.b1);
    j.b2 = lowHalves (a.b2, b.b2);
    j.a1 = lowHalves (a.a1, b.a1);
    j.a2 = lowHalves (a.a2, b.a2);
    j.z1 = lowHalves (a.z1, b.z1);
    j.z2 = lowHalves (a.z2, b.z2);
    return j;
}

// Hands the states of a joined pair back to its two sections.
inline void splitStates (const StereoBiquad& j, StereoBiquad& a, StereoBiquad& b) noexcept
{
    a.z1 = j.z1;
    a.z2 = j.z2;
    b.z1 = highHalf (j.z1);
    b.z2 = highHalf (j.z2);
}

// Runs n stereo samples (inLeft/inRight, which may be outLeft/outRight) through the
// `count` sections in filters; finish (y) shapes each result before it is written.
template <int count, typename Finish>
__attribute__ ((always_inline)) inline void run (Biquad* filters, const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 int n, Finish finish) noexcept // audio thread
{
    static_assert (count >= 2);
    StereoBiquad sections[count + 1];
    for (int s = 0; s < count; ++s)
        sections[s] = StereoBiquad (filters[2 * s], filters[2 * s + 1]);
    // An odd chain's last pair is made up with a copy of its last section, whose results
    // are never read nor kept.
    sections[count] = sections[count - 1];

    if (n < count)
    {
        for (int i = 0; i < n; ++i)
        {
            StereoFloat v = stereoAt (inLeft + i, inRight + i);
            for (int s = 0; s < count; ++s)
                v = sections[s].process (v);
            const StereoFloat y = finish (v);
            outLeft[i] = y[0];
            outRight[i] = y[1];
        }
    }
    else
    {
        // Filling the pipeline: sample i goes through the sections that sample count - 1
        // will find ahead of it; latest[s] is the newest output of section s.
        StereoFloat latest[count + 1];
        for (int i = 0; i < count - 1; ++i)
        {
            StereoFloat v = stereoAt (inLeft + i, inRight + i);
            for (int s = 0; s < count - 1 - i; ++s)
            {
                v = sections[s].process (v);
                latest[s] = v;
            }
        }
        // The last section's newest output (and the copy's) feed no section: any
        // value does.
        latest[count - 1] = latest[count] = latest[0];

        // The pipeline running: section s filters sample i - s. An odd last section
        // shares its vector with the copy, whose lanes are never read.
        constexpr int pairs = (count + 1) / 2;
        StereoBiquad joined[pairs];
        StereoFloat outputs[pairs];
        for (int p = 0; p < pairs; ++p)
        {
            joined[p] = joinSections (sections[2 * p], sections[2 * p + 1]);
            outputs[p] = lowHalves (latest[2 * p], latest[2 * p + 1]);
        }

        for (int i = count - 1; i < n; ++i)
        {
            StereoFloat inputs[pairs];
            inputs[0] = lowHalves (stereoAt (inLeft + i, inRight + i), outputs[0]);
            for (int p = 1; p < pairs; ++p)
                inputs[p] = highThenLow (outputs[p - 1], outputs[p]);
            for (int p = 0; p < pairs; ++p)
                outputs[p] = joined[p].process (inputs[p]);
            const StereoFloat last = count % 2 == 0 ? highHalf (outputs[pairs - 1]) : outputs[pairs - 1];
            const StereoFloat y = finish (last);
            outLeft[i - (count - 1)] = y[0];
            outRight[i - (count - 1)] = y[1];
        }

        for (int p = 0; p < pairs; ++p)
        {
            splitStates (joined[p], sections[2 * p], sections[2 * p + 1]);
            latest[2 * p] = outputs[p];
            latest[2 * p + 1] = highHalf (outputs[p]);
        }

        // Emptying the pipeline: sample m has been through sections 0 ... n - 1 - m.
        for (int m = n - count + 1; m < n; ++m)
        {
            StereoFloat v = latest[n - 1 - m];
            for (int s = n - m; s < count; ++s)
                v = sections[s].process (v);
            const StereoFloat y = finish (v);
            outLeft[m] = y[0];
            outRight[m] = y[1];
        }
    }

    for (int s = 0; s < count; ++s)
        sections[s].storeStates (filters[2 * s], filters[2 * s + 1]);
}
} // namespace stereochain

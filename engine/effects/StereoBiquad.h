#pragma once
#include "engine/effects/Biquad.h"
#include "engine/effects/StereoMath.h"

// A left and a right Biquad run side by side.
struct StereoBiquad
{
    // A section that passes both channels unchanged.
    StereoBiquad() noexcept : StereoBiquad (Biquad(), Biquad()) {}

    StereoBiquad (const Biquad& l, const Biquad& r) noexcept
        : b0 (stereo (l.b0, r.b0)), b1 (stereo (l.b1, r.b1)), b2 (stereo (l.b2, r.b2)),
          a1 (stereo (l.a1, r.a1)), a2 (stereo (l.a2, r.a2)), z1 (stereo (l.z1, r.z1)), z2 (stereo (l.z2, r.z2))
    {
    }

    // One sample of both channels, as Biquad::process (audio thread).
    inline StereoFloat process (StereoFloat x) noexcept
    {
        const StereoFloat y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    // Hands the states back to the two sections.
    void storeStates (Biquad& l, Biquad& r) const noexcept
    {
        l.z1 = z1[0];
        l.z2 = z2[0];
        r.z1 = z1[1];
        r.z2 = z2[1];
    }

    StereoFloat b0, b1, b2, a1, a2, z1, z2;
};

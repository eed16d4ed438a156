#pragma once

// One second-order filter section in transposed direct form II: five coefficients
// (already divided by a0) and two states. A new section passes the signal unchanged.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    // One sample (audio thread).
    inline float process (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void copyCoefficientsFrom (const Biquad& other) noexcept
    {
        b0 = other.b0; b1 = other.b1; b2 = other.b2; a1 = other.a1; a2 = other.a2;
    }

    void clearState() noexcept { z1 = z2 = 0.0f; }
};

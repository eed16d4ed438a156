#pragma once
#include <cstdint>

// The Spool's random source: a 32-bit xorshift whose values, taken one by one, are
// uniform in 0 ... 1 with 24 bits. Making many values at once lets eight runs of the
// generator go side by side in vector lanes, each lane eight steps ahead of the next
// lane's start; the values and their order are those of the one-by-one steps.
namespace spoolrandom
{
// One step of the generator and its value (the one-by-one form).
inline float next (uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Below 2^24, so the signed conversion (one instruction) gives the same float.
    return (float) (int32_t) (state >> 8) * (1.0f / 16777216.0f);
}

// Writes the next `count` values to out and leaves state after the last of them.
void fill (uint32_t& state, float* out, int count) noexcept;
} // namespace spoolrandom

#pragma GCC optimize ("fp-contract=off")
#include "engine/spool/SpoolDraws.h"
#include "engine/TargetClones.h"
#include <cstring>

namespace
{
using Lanes = uint32_t __attribute__ ((vector_size (32)));
using Ints = int32_t __attribute__ ((vector_size (32)));
using Floats = float __attribute__ ((vector_size (32)));

// The sequence is linear over bits, so a jump of any fixed number of steps is the sum
// (exclusive or) of the jumps of the state's set bits. After a batch generator k stands
// where generator k + 1 started; seven runs on, it stands where it starts the next batch.
constexpr std::array<uint32_t, 32> jumpOfBit = []
{
    std::array<uint32_t, 32> j {};
    for (int b = 0; b < 32; ++b)
    {
        uint32_t x = 1u << b;
        for (int i = 0; i < 7 * SpoolDraws::run; ++i)
            SpoolDraws::step (x);
        j[(size_t) b] = x;
    }
    return j;
}();

// Rows become columns: out[k][q] = in[q][k]. First the lanes of row pairs interleaved,
// then pairs of lanes of those, then halves.
inline void transpose (Floats (&v)[8]) noexcept
{
    Floats a[8], b[8];
    for (int q = 0; q < 8; q += 2)
    {
        a[q] = __builtin_shufflevector (v[q], v[q + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        a[q + 1] = __builtin_shufflevector (v[q], v[q + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int h = 0; h < 8; h += 4)
    {
        b[h] = __builtin_shufflevector (a[h], a[h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        b[h + 1] = __builtin_shufflevector (a[h], a[h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        b[h + 2] = __builtin_shufflevector (a[h + 1], a[h + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        b[h + 3] = __builtin_shufflevector (a[h + 1], a[h + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    for (int k = 0; k < 4; ++k)
    {
        v[k] = __builtin_shufflevector (b[k], b[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        v[k + 4] = __builtin_shufflevector (b[k], b[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}
} // namespace

// Built for AVX2 processors too (engine/TargetClones.h).
SORVELIN_TARGET_CLONES
void SpoolDraws::refill() noexcept // audio thread
{
    const int left = end - next;
    std::memmove (values.data(), values.data() + next, sizeof (float) * (size_t) left);
    float* const out = values.data() + left;

    Lanes x;
    std::memcpy (&x, lanes.data(), sizeof x);
    for (int t = 0; t < run; t += 8)
    {
        // Eight steps of every generator, then each generator's eight values in a row.
        Floats v[8];
        for (auto& row : v)
        {
            step (x);
            // Below 2^24, so the signed conversion gives the same float as the unsigned.
            row = __builtin_convertvector ((Ints) (x >> 8), Floats) * (1.0f / 16777216.0f);
        }
        transpose (v);
        for (int k = 0; k < 8; ++k)
            std::memcpy (out + k * run + t, &v[k], sizeof v[k]);
    }

    Lanes jumped = {};
    for (int b = 0; b < 32; ++b)
        jumped ^= -((x >> b) & 1u) & jumpOfBit[(size_t) b];
    std::memcpy (lanes.data(), &jumped, sizeof jumped);

    next = 0;
    end = left + batch;
}

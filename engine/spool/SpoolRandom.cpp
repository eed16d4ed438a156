#include "engine/spool/SpoolRandom.h"

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
 #define SORVELIN_SPOOL_RANDOM_AVX2 1
#endif

namespace
{
#if SORVELIN_SPOOL_RANDOM_AVX2
const bool cpuHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();

// Eight values a round: lane j holds the state of value 8 k + j, and eight steps take
// every lane to the state of its value in the next round. audio thread
__attribute__ ((target ("avx2"))) int fillEights (uint32_t& state, float* out, int count) noexcept
{
    const int rounds = count / 8;
    if (rounds == 0)
        return 0;

    alignas (32) uint32_t start[8];
    for (int j = 0; j < 8; ++j)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        start[j] = state;
    }

    __m256i s = _mm256_load_si256 (reinterpret_cast<const __m256i*> (start));
    const __m256 scale = _mm256_set1_ps (1.0f / 16777216.0f);
    for (int k = 0;; ++k)
    {
        _mm256_storeu_ps (out + 8 * k, _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_srli_epi32 (s, 8)), scale));
        if (k + 1 == rounds)
            break;
        for (int step = 0; step < 8; ++step)
        {
            s = _mm256_xor_si256 (s, _mm256_slli_epi32 (s, 13));
            s = _mm256_xor_si256 (s, _mm256_srli_epi32 (s, 17));
            s = _mm256_xor_si256 (s, _mm256_slli_epi32 (s, 5));
        }
    }

    alignas (32) uint32_t last[8];
    _mm256_store_si256 (reinterpret_cast<__m256i*> (last), s);
    state = last[7];
    return rounds * 8;
}
#endif
} // namespace

void spoolrandom::fill (uint32_t& state, float* out, int count) noexcept // audio thread
{
    int done = 0;
#if SORVELIN_SPOOL_RANDOM_AVX2
    if (cpuHasAvx2)
        done = fillEights (state, out, count);
#endif
    for (; done < count; ++done)
        out[done] = next (state);
}

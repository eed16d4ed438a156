#include "engine/synth/SynthVoice.h"
#include "engine/TargetClones.h"
#include "engine/synth/LayerSynth.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
#endif

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// What one stretch of rendering needs to know about the sample, if it plays one.
struct SampleSource
{
    const float* samples = nullptr;
    int length = 0;
    double rateFactor = 1.0;   // sample rate of the sample / output rate / root frequency
    double speedFactor = 1.0;  // sample rate of the sample / output rate (slices)
    bool loopActive = false;
    double loopStart = 0.0, loopEnd = 0.0;
};

// waveMipLevel's choice without a logarithm or division: the lowest level n whose
// 1024 >> n harmonics still fit below half the rate is ceil (log2 (needed)) with
// needed = frequency × 2048 / rate, read exactly from the binary exponent of `needed`
// (one more unless it is a power of two). scale is 2048 / rate.
// The highest pitch a voice plays, far above hearing and any key's frequency: beyond it, and
// for NaN, a wild transposition or detune would reach the integer phase arithmetic as an
// infinite or undefined number. audio thread
constexpr double highestPlayedFrequency = 1.0e7;

inline double playableFrequency (double hz) noexcept
{
    if (hz >= 0.0 && hz <= highestPlayedFrequency)
        return hz;
    return hz > highestPlayedFrequency ? highestPlayedFrequency : 0.0;
}

inline int mipLevelOf (double frequencyHz, double scale) noexcept
{
    const double needed = std::max (frequencyHz, 0.001) * scale;
    if (! (needed > 1.0))
        return needed >= 0.0 ? 0 : waveSetLevelCount - 1; // a broken (NaN) pitch plays the fewest harmonics
    if (! (needed <= 1024.0))
        return waveSetLevelCount - 1;
    uint64_t bits;
    std::memcpy (&bits, &needed, sizeof bits);
    const int exponent = (int) (bits >> 52) - 1023;
    return exponent + ((bits & ((uint64_t (1) << 52) - 1)) != 0 ? 1 : 0);
}

// The unison oscillators of a voice for one piece: phases and steps as 32-bit fractions
// of a cycle, and pan gains.
struct OscillatorLanes
{
    uint32_t phase[SynthVoice::maxUnison + 1]; // one spare lane, so four-lane stores fit
    uint32_t increment[SynthVoice::maxUnison + 1];
    const float* leftGain; // the synthesiser's unison gains, one an oscillator
    const float* rightGain;
};

constexpr int fractionBits = 32 - 11; // 2048 = 2^11 table entries
constexpr float fractionScale = 1.0f / (float) (1u << fractionBits);

// Adds d samples of u oscillators reading frames a and b (blended by w) into oscL and
// oscR: two linear interpolations and a blend per oscillator and sample. audio thread
inline void readWavetable (const float* a, const float* b, float w, bool blend, const OscillatorLanes& lanes,
                           int u, int d, float* oscL, float* oscR) noexcept
{
    for (int j = 0; j < u; ++j)
    {
        const uint32_t phase = lanes.phase[j], increment = lanes.increment[j];
        const float gl = lanes.leftGain[j], gr = lanes.rightGain[j];

        // A full piece has a fixed length, which lets the compiler unroll and vectorise
        // the index arithmetic; the last piece of a stretch may be shorter.
        auto run = [&] (auto length, bool withBlend)
        {
            const int count = length;
            for (int i = 0; i < count; ++i)
            {
                const uint32_t ph = phase + (uint32_t) i * increment;
                const uint32_t o = ph >> fractionBits;
                const uint32_t o1 = (o + 1) & (waveFrameSize - 1);
                const float f = (float) (int32_t) (ph & ((1u << fractionBits) - 1)) * fractionScale;
                float value = a[o] + (a[o1] - a[o]) * f;
                if (withBlend)
                {
                    const float vb = b[o] + (b[o1] - b[o]) * f;
                    value += (vb - value) * w;
                }
                oscL[i] += value * gl;
                oscR[i] += value * gr;
            }
        };
        if (d == LayerSynth::controlInterval)
        {
            if (blend) run (std::integral_constant<int, LayerSynth::controlInterval>(), true);
            else run (std::integral_constant<int, LayerSynth::controlInterval>(), false);
        }
        else
        {
            run (d, blend);
        }
    }
}

// (Not with clang, whose version 14 cannot ask the processor for x86-64-v3 by name: its
// builds read the wavetables the plain way.)
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__)
 #define SORVELIN_WAVETABLE_AVX2 1

// Whether the processor runs x86-64-v3 code (AVX2 and FMA among it), asked once when the
// program loads: it holds wherever the loader picks one of the AVX builds of
// prepareVoicePiece, whose copies may then take the wavetable code below in line.
const bool cpuRunsX86_64v3 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports ("x86-64-v3") != 0;
}();

// The table entries t[o] and t[o + 1] for eight positions o (each at most 2046), as
// pairs: x holds the pairs of positions 0, 1 | 4, 5 and y those of 2, 3 | 6, 7. Each
// pair is one 8-byte load, half the loads of reading the entries one by one.
__attribute__ ((target ("arch=x86-64-v3"))) inline void tablePairsAvx2 (const float* t, const uint32_t* o, __m256& x, __m256& y) noexcept
{
    // __m64 may alias any type, so these loads are well-defined on a float table.
    auto pair = [t] (__m128 into, uint32_t at) { return _mm_loadl_pi (into, reinterpret_cast<const __m64*> (t + at)); };
    auto pairHigh = [t] (__m128 into, uint32_t at) { return _mm_loadh_pi (into, reinterpret_cast<const __m64*> (t + at)); };
    const __m128 zero = _mm_setzero_ps();
    const __m128 p0 = pairHigh (pair (zero, o[0]), o[1]);
    const __m128 p1 = pairHigh (pair (zero, o[2]), o[3]);
    const __m128 p2 = pairHigh (pair (zero, o[4]), o[5]);
    const __m128 p3 = pairHigh (pair (zero, o[6]), o[7]);
    x = _mm256_insertf128_ps (_mm256_castps128_ps256 (p0), p2, 1);
    y = _mm256_insertf128_ps (_mm256_castps128_ps256 (p1), p3, 1);
}

// The same pairs from frames a and b, blended towards b by w as they are loaded: each
// position is read from both frames at once, so it is taken from the positions once.
__attribute__ ((target ("arch=x86-64-v3"))) inline void blendedPairsAvx2 (const float* a, const float* b, __m256 w, const uint32_t* o,
                                                                     __m256& x, __m256& y) noexcept
{
    auto pair = [] (const float* t, uint32_t at) { return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (t + at)); };
    auto pairHigh = [] (__m128 into, const float* t, uint32_t at) { return _mm_loadh_pi (into, reinterpret_cast<const __m64*> (t + at)); };
    __m128 pa[4], pb[4];
    for (int k = 0; k < 4; ++k)
    {
        const uint32_t first = o[2 * k], second = o[2 * k + 1];
        pa[k] = pairHigh (pair (a, first), a, second);
        pb[k] = pairHigh (pair (b, first), b, second);
    }
    const __m256 xa = _mm256_insertf128_ps (_mm256_castps128_ps256 (pa[0]), pa[2], 1);
    const __m256 ya = _mm256_insertf128_ps (_mm256_castps128_ps256 (pa[1]), pa[3], 1);
    const __m256 xb = _mm256_insertf128_ps (_mm256_castps128_ps256 (pb[0]), pb[2], 1);
    const __m256 yb = _mm256_insertf128_ps (_mm256_castps128_ps256 (pb[1]), pb[3], 1);
    x = _mm256_fmadd_ps (_mm256_sub_ps (xb, xa), w, xa);
    y = _mm256_fmadd_ps (_mm256_sub_ps (yb, ya), w, ya);
}

// Eight samples of one oscillator: frame a blended towards frame b by w, interpolated
// between neighbouring entries. The blend is done on the pairs as loaded, so the two
// frames need one interpolation and one unpacking between them.
__attribute__ ((target ("arch=x86-64-v3"))) inline __m256 readEightAvx2 (const float* a, const float* b, __m256 w, bool blend,
                                                                     const uint32_t* o, __m256 f) noexcept
{
    __m256 x, y;
    if (blend)
        blendedPairsAvx2 (a, b, w, o, x, y);
    else
        tablePairsAvx2 (a, o, x, y);
    const __m256 first = _mm256_shuffle_ps (x, y, _MM_SHUFFLE (2, 0, 2, 0));  // entries o of positions 0 to 7
    const __m256 second = _mm256_shuffle_ps (x, y, _MM_SHUFFLE (3, 1, 3, 1)); // entries o + 1
    return _mm256_fmadd_ps (_mm256_sub_ps (second, first), f, first);
}

// Four fractions of a cycle (0 ... 1) as unsigned 32-bit fractions, the way the scalar
// conversion truncates them: scaled and floored, moved into the signed range, converted,
// moved back.
__attribute__ ((target ("arch=x86-64-v3"))) inline __m128i toFractionAvx2 (__m256d cycles) noexcept
{
    const __m256d scaled = _mm256_floor_pd (_mm256_mul_pd (cycles, _mm256_set1_pd (4294967296.0)));
    return _mm_xor_si128 (_mm256_cvttpd_epi32 (_mm256_sub_pd (scaled, _mm256_set1_pd (2147483648.0))),
                          _mm_set1_epi32 ((int) 0x80000000u));
}

// The phases and steps of the u oscillators as 32-bit fractions of a cycle, four at a
// time, each as the scalar setup in prepareVoicePiece makes it, and the double phases
// advanced by the piece. False, with nothing changed, when a phase lies outside one
// cycle (a voice that played the sample until the source changed), which the scalar
// setup mends. audio thread
__attribute__ ((target ("arch=x86-64-v3"))) bool setLanesAvx2 (double* phases, const double* ratios, double cyclesPerSample,
                                                        int u, int d, OscillatorLanes& lanes) noexcept
{
    const int groups = u > 4 ? 2 : 1;
    __m256i mask[2];
    __m256d p[2], step[2];
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd (1.0);
    for (int g = 0; g < groups; ++g)
    {
        // Only the oscillators in use: the others' phases stay as they are.
        const int count = std::min (4, u - 4 * g);
        mask[g] = _mm256_cmpgt_epi64 (_mm256_set1_epi64x (count), _mm256_setr_epi64x (0, 1, 2, 3));
        p[g] = _mm256_maskload_pd (phases + 4 * g, mask[g]);
        step[g] = _mm256_mul_pd (_mm256_set1_pd (cyclesPerSample), _mm256_maskload_pd (ratios + 4 * g, mask[g]));
        const __m256d inCycle = _mm256_and_pd (_mm256_cmp_pd (p[g], zero, _CMP_GE_OQ), _mm256_cmp_pd (p[g], one, _CMP_LT_OQ));
        if (_mm256_movemask_pd (inCycle) != 0xf) // lanes past u hold zeros and pass
            return false;
    }

    const __m256d length = _mm256_set1_pd ((double) d);
    for (int g = 0; g < groups; ++g)
    {
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (lanes.phase + 4 * g), toFractionAvx2 (p[g]));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (lanes.increment + 4 * g),
                          toFractionAvx2 (_mm256_sub_pd (step[g], _mm256_floor_pd (step[g]))));
        const __m256d moved = _mm256_add_pd (p[g], _mm256_mul_pd (step[g], length));
        _mm256_maskstore_pd (phases + 4 * g, mask[g], _mm256_sub_pd (moved, _mm256_floor_pd (moved)));
    }
    return true;
}

// The same as readWavetable for a whole piece of 16 samples (the caller uses the first d),
// eight samples at a time, blending before interpolating (the same value to within
// rounding). audio thread
__attribute__ ((target ("arch=x86-64-v3"))) void readWavetableAvx2 (const float* a, const float* b, float w, bool blend,
                                                              const OscillatorLanes& lanes, int u, float* oscL,
                                                              float* oscR) noexcept
{
    static_assert (LayerSynth::controlInterval == 16);
    const __m256i sampleIndex = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i lastEntry = _mm256_set1_epi32 (waveFrameSize - 1);
    const __m256i fractionMask = _mm256_set1_epi32 ((1 << fractionBits) - 1);
    const __m256 scale = _mm256_set1_ps (fractionScale);
    const __m256 blendWeight = _mm256_set1_ps (w);
    __m256 left0 = _mm256_setzero_ps(), left1 = left0, right0 = left0, right1 = left0;

    for (int j = 0; j < u; ++j)
    {
        const uint32_t phase = lanes.phase[j], increment = lanes.increment[j];
        const __m256i step = _mm256_set1_epi32 ((int) increment);
        const __m256i ph0 = _mm256_add_epi32 (_mm256_set1_epi32 ((int) phase), _mm256_mullo_epi32 (sampleIndex, step));
        const __m256i ph1 = _mm256_add_epi32 (ph0, _mm256_slli_epi32 (step, 3));
        const __m256i o0 = _mm256_srli_epi32 (ph0, fractionBits), o1 = _mm256_srli_epi32 (ph1, fractionBits);

        // The pair at the last entry would run past the table: read the pair before it
        // (in bounds) and mend those rare samples below.
        const __m256i atEnd0 = _mm256_cmpeq_epi32 (o0, lastEntry), atEnd1 = _mm256_cmpeq_epi32 (o1, lastEntry);
        const __m256i atEnd = _mm256_or_si256 (atEnd0, atEnd1);
        alignas (32) uint32_t o[16];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (o), _mm256_add_epi32 (o0, atEnd0));
        _mm256_store_si256 (reinterpret_cast<__m256i*> (o + 8), _mm256_add_epi32 (o1, atEnd1));

        const __m256 f0 = _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_and_si256 (ph0, fractionMask)), scale);
        const __m256 f1 = _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_and_si256 (ph1, fractionMask)), scale);
        __m256 v0 = readEightAvx2 (a, b, blendWeight, blend, o, f0);
        __m256 v1 = readEightAvx2 (a, b, blendWeight, blend, o + 8, f1);

        if (! _mm256_testz_si256 (atEnd, atEnd))
        {
            alignas (32) float values[16];
            _mm256_store_ps (values, v0);
            _mm256_store_ps (values + 8, v1);
            // Only the samples at the last entry, one bit each.
            const int ends = _mm256_movemask_ps (_mm256_castsi256_ps (atEnd0)) | (_mm256_movemask_ps (_mm256_castsi256_ps (atEnd1)) << 8);
            for (int bits = ends; bits != 0; bits &= bits - 1)
            {
                const int i = __builtin_ctz ((unsigned) bits);
                const uint32_t ph = phase + (uint32_t) i * increment;
                constexpr int last = waveFrameSize - 1;
                const float f = (float) (int32_t) (ph & ((1u << fractionBits) - 1)) * fractionScale;
                float value = a[last] + (a[0] - a[last]) * f;
                if (blend)
                {
                    const float vb = b[last] + (b[0] - b[last]) * f;
                    value += (vb - value) * w;
                }
                values[i] = value;
            }
            v0 = _mm256_load_ps (values);
            v1 = _mm256_load_ps (values + 8);
        }

        const __m256 gl = _mm256_set1_ps (lanes.leftGain[j]), gr = _mm256_set1_ps (lanes.rightGain[j]);
        left0 = _mm256_fmadd_ps (v0, gl, left0);
        left1 = _mm256_fmadd_ps (v1, gl, left1);
        right0 = _mm256_fmadd_ps (v0, gr, right0);
        right1 = _mm256_fmadd_ps (v1, gr, right1);
    }
    _mm256_storeu_ps (oscL, left0);
    _mm256_storeu_ps (oscL + 8, left1);
    _mm256_storeu_ps (oscR, right0);
    _mm256_storeu_ps (oscR + 8, right1);
}
#endif

// Multiplies d gains by a fading voice's linear fall to 0 and advances it; the voice is
// free once the fall is over. audio thread
inline void applyFade (SynthVoice& v, float* gains, int d) noexcept
{
    const float scale = 1.0f / (float) v.fadeLength;
    for (int i = 0; i < d; ++i)
        gains[i] *= (float) std::max (0, v.fadeRemaining - i) * scale;
    v.fadeRemaining -= d;
    if (v.fadeRemaining <= 0)
        v.note = -1;
}

// One piece of every sounding synthesiser voice, laid out so that the layer filter runs
// for all of them side by side: each voice is a slot, and sample i of all slots lies in
// one row. The filter's chain of dependent steps then advances 16 voices at once instead
// of one voice at a time.
struct PieceBatch
{
    static constexpr int slots = LayerSynth::numVoices;
    int count = 0;
    SynthVoice* voice[slots];
    // Each voice's piece as it leaves the oscillators, a slot's samples one after another,
    // then turned into the rows below for the filter.
    alignas (32) float columnsLeft[slots][LayerSynth::controlInterval];
    alignas (32) float columnsRight[slots][LayerSynth::controlInterval];
    alignas (32) float left[LayerSynth::controlInterval][slots];  // before the filter, then after it
    alignas (32) float right[LayerSynth::controlInterval][slots];
    alignas (32) float a1[slots], a2[slots], a3[slots], k[slots];
    alignas (32) float s1Left[slots], s2Left[slots], s1Right[slots], s2Right[slots];
    float gains[slots][LayerSynth::controlInterval]; // envelope × velocity × level, per sample
};

// Runs the layer filter of the given type over d rows of the batch, every slot with its
// own coefficients and states (unused slots are zero and stay zero). The arithmetic per
// slot is that of LayerSynth::Filter::process. audio thread
template <int type>
inline void filterRows (PieceBatch& b, int d, bool stereo) noexcept
{
    constexpr int n = PieceBatch::slots;
    auto run = [&] (float (*rows)[n], float* s1In, float* s2In)
    {
        float s1[n], s2[n];
        for (int v = 0; v < n; ++v) { s1[v] = s1In[v]; s2[v] = s2In[v]; }
        for (int i = 0; i < d; ++i)
        {
            float* x = rows[i];
            for (int v = 0; v < n; ++v)
            {
                const float dx = x[v] - s2[v];
                const float bp = b.a1[v] * s1[v] + b.a2[v] * dx;
                const float lp = s2[v] + b.a2[v] * s1[v] + b.a3[v] * dx;
                s1[v] = 2.0f * bp - s1[v];
                s2[v] = 2.0f * lp - s2[v];
                if constexpr (type == 1) x[v] = lp;
                else if constexpr (type == 2) x[v] = bp;
                else x[v] = x[v] - b.k[v] * bp - lp;
            }
        }
        for (int v = 0; v < n; ++v) { s1In[v] = s1[v]; s2In[v] = s2[v]; }
    };
    run (b.left, b.s1Left, b.s2Left);
    if (stereo)
        run (b.right, b.s1Right, b.s2Right);
}

#if SORVELIN_CLONES
__attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#endif
void filterBatch (PieceBatch& b, int type, int d, bool stereo) noexcept
{
    // audio thread
    switch (type)
    {
        case 1: filterRows<1> (b, d, stereo); break;
        case 2: filterRows<2> (b, d, stereo); break;
        default: filterRows<3> (b, d, stereo); break;
    }
}

// Renders one piece of d samples of a wavetable or sample voice: oscillators, noise and
// gains, added straight into left and right when the filter is off, else prepared into
// the next slot of the batch with the filter coefficients. audio thread
#if SORVELIN_CLONES
// Built three times, for processors with AVX-512 (x86-64-v4, whose 32 vector registers
// keep the wavetable read from spilling), with AVX2 and FMA (x86-64-v3) and for any
// x86-64; the loader picks the one that runs (not under the thread sanitizer, whose
// runtime is not yet ready when the loader picks). The two AVX builds do the same
// arithmetic.
__attribute__ ((target_clones ("arch=x86-64-v4", "arch=x86-64-v3", "default"), flatten))
#endif
void prepareVoicePiece (LayerSynth& synth, SynthVoice& v, const SampleSource* sample,
                        double g0, double gv, PieceBatch& batch, float* left, float* right, int d) noexcept
{
    const double sr = synth.sampleRate;

    // Glide: exponential, so equal musical intervals take equal times.
    if (v.glideTime > 0.0)
    {
        v.glideElapsed += d / sr;
        const double t = std::min (v.glideElapsed / v.glideTime, 1.0);
        v.frequency = v.glideStart * std::pow (v.glideTarget / std::max (v.glideStart, 1e-6), t);
        if (t >= 1.0)
            v.glideTime = 0.0;
    }

    // Vibrato comes in after the delay and grows to full depth over the same time again.
    double g = gv;
    const double delay = synth.vibratoDelay;
    if (delay > 0.0 && v.noteTime < 2.0 * delay)
    {
        const double m = juce::jlimit (0.0, 1.0, (v.noteTime - delay) / delay);
        g = g0 * std::pow (gv / g0, m);
    }

    // Settings pushed far out (by a caller that wrote a field directly) can make the pitch
    // infinite or NaN; it is held where every step below stays a finite number of cycles.
    const double played = playableFrequency (g * v.frequency);
    const int u = synth.unisonCount;

    // Oscillators into a piece-sized stereo sum: through the filter, straight into the
    // voice's slot of the batch.
    const int filterType = synth.filterType;
    float pieceL[LayerSynth::controlInterval], pieceR[LayerSynth::controlInterval];
    float* const oscL = filterType != 0 ? batch.columnsLeft[batch.count] : pieceL;
    float* const oscR = filterType != 0 ? batch.columnsRight[batch.count] : pieceR;
    std::fill_n (oscL, LayerSynth::controlInterval, 0.0f);
    std::fill_n (oscR, LayerSynth::controlInterval, 0.0f);
    bool anyRead = false;

    if (sample != nullptr)
    {
        int length = sample->length;
        double steps[SynthVoice::maxUnison];
        const bool sliced = v.sliceEnd > 0;
        for (int j = 0; j < u; ++j)
            steps[j] = sliced ? sample->speedFactor * g * synth.unisonRatios[(size_t) j]
                              : played * synth.unisonRatios[(size_t) j] * sample->rateFactor;
        if (sliced)
            length = std::min (length, (int) v.sliceEnd);

        const float* s = sample->samples;
        const bool loop = sample->loopActive && ! sliced;
        const double loopLength = sample->loopEnd - sample->loopStart;
        for (int j = 0; j < u; ++j)
        {
            double p = v.phases[(size_t) j];
            const double step = steps[j];
            const float gl = synth.unisonLeftGains[(size_t) j], gr = synth.unisonRightGains[(size_t) j];
            for (int i = 0; i < d; ++i)
            {
                if (loop && p >= sample->loopEnd)
                    p -= loopLength;
                // Checked as a double before it becomes an index: a position raced far
                // past the end (a wild transposition) has no int to stand for it.
                if (p >= 0.0 && p < (double) (length - 1))
                {
                    const int q = (int) p;
                    const float value = s[q] + (s[q + 1] - s[q]) * (float) (p - q);
                    p += step;
                    oscL[i] += value * gl;
                    oscR[i] += value * gr;
                    anyRead = true;
                }
            }
            v.phases[(size_t) j] = p;
        }
    }
    else if (synth.blockFrames != nullptr && ! synth.blockFrames->sets.empty())
    {
        const auto& sets = synth.blockFrames->sets;
        const int frames = (int) sets.size();
        const int level = mipLevelOf (played * synth.unisonRatios[(size_t) (u - 1)], synth.mipScale);

        // Morph position: from the start to the end of the table over the morph time.
        const double x = (std::min (v.noteTime / synth.morphTime, 1.0) * (synth.morphEnd - synth.morphStart) + synth.morphStart)
                         * (frames - 1);
        const int index = juce::jlimit (0, frames - 1, (int) x);
        const float* a = sets[(size_t) index]->levels[(size_t) level].data();
        const float* b = sets[(size_t) std::min (index + 1, frames - 1)]->levels[(size_t) level].data();
        const float w = (float) (x - index);

        // Each oscillator's phase for this piece as a 32-bit fraction of a cycle, which
        // wraps by itself; the double phase, advanced by the whole piece here, stays the
        // exact reference from piece to piece.
        OscillatorLanes lanes;
        const double cyclesPerSample = played / sr;
        lanes.leftGain = synth.unisonLeftGains.data();
        lanes.rightGain = synth.unisonRightGains.data();
#if SORVELIN_WAVETABLE_AVX2
        const bool set = cpuRunsX86_64v3 && setLanesAvx2 (v.phases.data(), synth.unisonRatios.data(), cyclesPerSample, u, d, lanes);
#else
        const bool set = false;
#endif
        for (int j = 0; j < u && ! set; ++j)
        {
            // A voice that played the sample until the source changed holds positions in
            // frames: bring the phase back into one cycle before reading the table.
            double p = v.phases[(size_t) j];
            if (! (p >= 0.0 && p < 1.0))
                p = std::isfinite (p) ? p - std::floor (p) : 0.0;
            const double step = playableFrequency (cyclesPerSample * synth.unisonRatios[(size_t) j]);
            lanes.phase[j] = (uint32_t) (p * 4294967296.0);
            lanes.increment[j] = (uint32_t) (int64_t) ((step - std::floor (step)) * 4294967296.0);
            p += step * d;
            v.phases[(size_t) j] = p - std::floor (p);
        }

        const bool blend = ! (a == b || w == 0.0f);
#if SORVELIN_WAVETABLE_AVX2
        if (cpuRunsX86_64v3)
            readWavetableAvx2 (a, b, w, blend, lanes, u, oscL, oscR);
        else
#endif
            readWavetable (a, b, w, blend, lanes, u, d, oscL, oscR);
    }

    v.noteTime += d / sr;

    // Filter cutoff for the piece, moved by the filter envelope's last value.
    LayerSynth::Filter filter;
    if (filterType != 0)
    {
        // The envelope's shift of the cutoff, recomputed only when it moves.
        const double exponent = (double) synth.filterEnvelopeAmount * v.filterEnvelopeValue;
        if (exponent != v.filterExponentUsed)
        {
            v.filterExponentUsed = exponent;
            v.filterShiftUsed = std::exp2 (exponent);
        }
        const double fc = synth.cutoff * v.filterShiftUsed;
        if (fc != v.filterCutoffUsed || synth.resonance != v.filterResonanceUsed)
        {
            filter.setCutoff (fc, synth.resonance, sr);
            v.filterCoefficients = { filter.a1, filter.a2, filter.a3, filter.k };
            v.filterCutoffUsed = fc;
            v.filterResonanceUsed = synth.resonance;
        }
        else
        {
            filter = { v.filterCoefficients[0], v.filterCoefficients[1], v.filterCoefficients[2], v.filterCoefficients[3] };
        }
    }

    const float noise = synth.noiseMix;
    const float noiseScale = noise / synth.unisonGain;
    const float gainScale = v.velocity * 0.2f * synth.unisonGain;

    // Noise (the same value on both sides).
    if (noise > 0.0f)
    {
        float noiseValues[LayerSynth::controlInterval];
        synth.nextRandomFloats (noiseValues, d);
        for (int i = 0; i < d; ++i)
        {
            const float n = (2.0f * noiseValues[i] - 1.0f) * noiseScale;
            oscL[i] = (1.0f - noise) * oscL[i] + n;
            oscR[i] = (1.0f - noise) * oscR[i] + n;
        }
    }

    // The envelopes for the whole piece: the amplitude envelope gives every sample's gain,
    // the filter envelope's last value sets the next piece's cutoff.
    float pieceGains[LayerSynth::controlInterval];
    float* gains = filterType != 0 ? batch.gains[batch.count] : pieceGains;
    v.amplitudeEnvelope.fill (gainScale, gains, d);
    v.filterEnvelopeValue = v.filterEnvelope.advance (d);
    if (v.fadeLength > 0)
        applyFade (v, gains, d);

    if (! v.amplitudeEnvelope.isActive() || (sample != nullptr && ! anyRead))
        v.note = -1;

    if (filterType == 0)
    {
        // Without the filter the voice goes straight into the channels.
        for (int i = 0; i < d; ++i)
            left[i] += gains[i] * oscL[i];
        if (right != nullptr)
            for (int i = 0; i < d; ++i)
                right[i] += gains[i] * oscR[i];
        return;
    }

    // Through the filter: into the batch, filtered and mixed once every voice is in.
    const int slot = batch.count++;
    batch.voice[slot] = &v;
    batch.a1[slot] = filter.a1;
    batch.a2[slot] = filter.a2;
    batch.a3[slot] = filter.a3;
    batch.k[slot] = filter.k;
    batch.s1Left[slot] = v.filterState[0];
    batch.s2Left[slot] = v.filterState[1];
    batch.s1Right[slot] = v.filterState[2];
    batch.s2Right[slot] = v.filterState[3];
}

// Turns the first d samples of the first count slots' columns into rows. audio thread
void columnsToRows (const float (*columns)[LayerSynth::controlInterval], float (*rows)[PieceBatch::slots], int count,
                    int d) noexcept
{
    for (int slot = 0; slot < count; ++slot)
        for (int i = 0; i < d; ++i)
            rows[i][slot] = columns[slot][i];
}

// Adds the batch's filtered rows, each slot times its gains, into out: for every sample
// the slots in slot order, each a multiplication and then an addition (never fused, so
// the sum is the same whichever way it is computed). Samples go four at a time, from
// blocks of four slots of the rows turned into columns. audio thread
#if defined(__GNUC__) && defined(__x86_64__)
// Slots s0 to s0 + used - 1 of samples i to i + 3 added into sum.
inline __m128 addFourSlots (const float (*rows)[PieceBatch::slots], const PieceBatch& batch, int i, int s0, int used,
                            __m128 sum) noexcept
{
    __m128 c0 = _mm_load_ps (rows[i] + s0), c1 = _mm_load_ps (rows[i + 1] + s0);
    __m128 c2 = _mm_load_ps (rows[i + 2] + s0), c3 = _mm_load_ps (rows[i + 3] + s0);
    _MM_TRANSPOSE4_PS (c0, c1, c2, c3); // c0 now holds slot s0 of the four samples, and so on
    sum = _mm_add_ps (sum, _mm_mul_ps (_mm_loadu_ps (batch.gains[s0] + i), c0));
    if (used > 1) sum = _mm_add_ps (sum, _mm_mul_ps (_mm_loadu_ps (batch.gains[s0 + 1] + i), c1));
    if (used > 2) sum = _mm_add_ps (sum, _mm_mul_ps (_mm_loadu_ps (batch.gains[s0 + 2] + i), c2));
    if (used > 3) sum = _mm_add_ps (sum, _mm_mul_ps (_mm_loadu_ps (batch.gains[s0 + 3] + i), c3));
    return sum;
}
#endif

void addBatchRows (const float (*rows)[PieceBatch::slots], const PieceBatch& batch, float* out, int d) noexcept
{
    const int count = batch.count;
    int i = 0;
#if defined(__GNUC__) && defined(__x86_64__)
    const int whole = count & ~3;
    for (; i + 4 <= d; i += 4)
    {
        __m128 sum = _mm_loadu_ps (out + i);
        for (int s0 = 0; s0 < whole; s0 += 4)
            sum = addFourSlots (rows, batch, i, s0, 4, sum);
        if (whole < count)
            sum = addFourSlots (rows, batch, i, whole, count - whole, sum);
        _mm_storeu_ps (out + i, sum);
    }
#endif
    for (; i < d; ++i)
        for (int slot = 0; slot < count; ++slot)
            out[i] += batch.gains[slot][i] * rows[i][slot];
}

#if SORVELIN_WAVETABLE_AVX2
// Turns eight rows of eight floats into eight columns (and back).
__attribute__ ((target ("arch=x86-64-v3"))) inline void transposeEight (__m256 (&r)[8]) noexcept
{
    const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)), u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)), u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0)), u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0)), u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
}

// A whole piece of slots s0 to s0 + 7 of one channel at once: their columns turned into
// rows in registers, filtered, turned back and added into out, the first `used` slots
// only. The filter's arithmetic is that of the x86-64-v3 build of filterRows, with its
// products and sums fused the same way; each gain's product is kept apart from its sum
// (an empty asm hides it from the compiler), so the addition into out stays unfused as
// in addBatchRows. audio thread
template <int type>
__attribute__ ((target ("arch=x86-64-v3"))) inline void filterAndAddEight (const float (*columns)[LayerSynth::controlInterval],
                                                                            const PieceBatch& b, int s0, int used, float* s1In,
                                                                            float* s2In, float* out) noexcept
{
    static_assert (LayerSynth::controlInterval == 16);
    const __m256 a1 = _mm256_load_ps (b.a1 + s0), a2 = _mm256_load_ps (b.a2 + s0), a3 = _mm256_load_ps (b.a3 + s0);
    const __m256 k = _mm256_load_ps (b.k + s0), two = _mm256_set1_ps (2.0f);
    __m256 s1 = _mm256_load_ps (s1In + s0), s2 = _mm256_load_ps (s2In + s0);
    for (int i0 = 0; i0 < LayerSynth::controlInterval; i0 += 8)
    {
        __m256 r[8];
        for (int j = 0; j < 8; ++j)
            r[j] = _mm256_load_ps (columns[s0 + j] + i0);
        transposeEight (r);
        for (int i = 0; i < 8; ++i)
        {
            const __m256 x = r[i];
            const __m256 dx = _mm256_sub_ps (x, s2);
            const __m256 bp = _mm256_fmadd_ps (a1, s1, _mm256_mul_ps (a2, dx));
            const __m256 lp = _mm256_fmadd_ps (a3, dx, _mm256_fmadd_ps (a2, s1, s2));
            s1 = _mm256_fmsub_ps (two, bp, s1);
            s2 = _mm256_fmsub_ps (two, lp, s2);
            if constexpr (type == 1) r[i] = lp;
            else if constexpr (type == 2) r[i] = bp;
            else r[i] = _mm256_sub_ps (_mm256_fnmadd_ps (k, bp, x), lp);
        }
        transposeEight (r);
        __m256 sum = _mm256_loadu_ps (out + i0);
        for (int j = 0; j < used; ++j)
        {
            __m256 product = _mm256_mul_ps (_mm256_loadu_ps (b.gains[s0 + j] + i0), r[j]);
            asm ("" : "+x"(product));
            sum = _mm256_add_ps (sum, product);
        }
        _mm256_storeu_ps (out + i0, sum);
    }
    _mm256_store_ps (s1In + s0, s1);
    _mm256_store_ps (s2In + s0, s2);
}

// The filtering and adding of finishBatch for a whole piece on an x86-64-v3 processor.
template <int type>
__attribute__ ((target ("arch=x86-64-v3"))) void filterAndAddV3 (PieceBatch& b, float* left, float* right) noexcept
{
    for (int s0 = 0; s0 < b.count; s0 += 8)
    {
        const int used = std::min (8, b.count - s0);
        filterAndAddEight<type> (b.columnsLeft, b, s0, used, b.s1Left, b.s2Left, left);
        if (right != nullptr)
            filterAndAddEight<type> (b.columnsRight, b, s0, used, b.s1Right, b.s2Right, right);
    }
}
#endif

// Filters the batch's voices, adds them into the channels in voice order and keeps their
// filter states. audio thread
void finishBatch (LayerSynth& synth, PieceBatch& batch, float* left, float* right, int d) noexcept
{
    if (batch.count == 0)
        return;

    // Slots left over from an earlier piece with more voices pass their rows through
    // unchanged: zero coefficients and states.
    for (int slot = batch.count; slot < PieceBatch::slots; ++slot)
    {
        batch.a1[slot] = batch.a2[slot] = batch.a3[slot] = batch.k[slot] = 0.0f;
        batch.s1Left[slot] = batch.s2Left[slot] = batch.s1Right[slot] = batch.s2Right[slot] = 0.0f;
    }

#if SORVELIN_WAVETABLE_AVX2
    if (cpuRunsX86_64v3 && d == LayerSynth::controlInterval)
    {
        switch (synth.filterType)
        {
            case 1: filterAndAddV3<1> (batch, left, right); break;
            case 2: filterAndAddV3<2> (batch, left, right); break;
            default: filterAndAddV3<3> (batch, left, right); break;
        }
    }
    else
#endif
    {
        columnsToRows (batch.columnsLeft, batch.left, batch.count, d);
        if (right != nullptr)
            columnsToRows (batch.columnsRight, batch.right, batch.count, d);
        filterBatch (batch, synth.filterType, d, right != nullptr);

        addBatchRows (batch.left, batch, left, d);
        if (right != nullptr)
            addBatchRows (batch.right, batch, right, d);
    }

    for (int slot = 0; slot < batch.count; ++slot)
        batch.voice[slot]->filterState = { batch.s1Left[slot], batch.s2Left[slot], batch.s1Right[slot], batch.s2Right[slot] };
}
// A fading drum piece for one piece of d samples: rendered apart, then faded into the
// channels. audio thread
void renderFadingDrum (LayerSynth& synth, SynthVoice& v, float* left, float* right, int d) noexcept
{
    float pieceLeft[LayerSynth::controlInterval] = {};
    float pieceRight[LayerSynth::controlInterval] = {};
    renderDrumVoice (synth, v, pieceLeft, right != nullptr ? pieceRight : nullptr, d);
    float gains[LayerSynth::controlInterval];
    std::fill (gains, gains + d, 1.0f);
    applyFade (v, gains, d);
    for (int i = 0; i < d; ++i)
        left[i] += gains[i] * pieceLeft[i];
    if (right != nullptr)
        for (int i = 0; i < d; ++i)
            right[i] += gains[i] * pieceRight[i];
}
} // namespace

void renderSynthVoices (LayerSynth& synth, float* left, float* right, int n) noexcept
{
    // audio thread
    const double sr = synth.sampleRate;

    // One vibrato oscillator for all voices, never restarted by notes: moved on by a
    // piece of d samples, giving the phase the piece starts at.
    const auto stepVibrato = [&synth, sr] (int d)
    {
        const double phi = synth.vibratoPhase;
        const double next = phi + d * synth.vibratoRate / sr;
        synth.vibratoPhase = next - std::floor (next);
        return phi;
    };

    // With no voice sounding (notes start between calls, never within one), the pieces
    // below would only move the vibrato on: that alone, piece by piece as they do.
    if (! synth.hasSoundingVoices())
    {
        for (int start = 0; start < n; start += LayerSynth::controlInterval)
            stepVibrato (std::min (LayerSynth::controlInterval, n - start));
        return;
    }

    // The sample plays only when there is one of more than two frames; otherwise the
    // voices play the wavetable whatever the source says.
    SampleSource source;
    const SampleSource* sample = nullptr;
    if (synth.playsSample && synth.blockSample != nullptr && synth.blockSample->buffer.getNumChannels() > 0
        && synth.blockSample->buffer.getNumSamples() > 2)
    {
        const auto& data = *synth.blockSample;
        source.samples = data.buffer.getReadPointer (0);
        source.length = data.buffer.getNumSamples();
        source.speedFactor = data.sampleRate / sr;
        source.rateFactor = data.sampleRate / sr / data.rootHz;
        source.loopActive = data.slices.empty() && data.loopEnd - data.loopStart > 63 && data.loopStart >= 0
                            && data.loopEnd < source.length - 1;
        source.loopStart = data.loopStart;
        source.loopEnd = data.loopEnd;
        sample = &source;
    }

    // The batch's unused slots stay zero, so the filter passes over them harmlessly; the
    // batch is used only while the filter is on.
    PieceBatch batch;
    if (synth.filterType != 0)
        std::memset (static_cast<void*> (&batch), 0, sizeof (batch));
    batch.count = 0;

    for (int start = 0; start < n; start += LayerSynth::controlInterval)
    {
        const int d = std::min (LayerSynth::controlInterval, n - start);

        const double phi = stepVibrato (d);
        // The pitch factor without vibrato changes only with transpose and bend; without
        // vibrato depth the factor with vibrato is that same value.
        const double semitones = synth.transpose + synth.bend;
        if (! (semitones == synth.pitchSemitonesUsed))
        {
            synth.pitchSemitonesUsed = semitones;
            synth.pitchFactorUsed = std::pow (2.0, semitones / 12.0);
        }
        const double g0 = synth.pitchFactorUsed;
        const double gv = synth.vibratoDepth != 0.0
                              ? std::pow (2.0, (std::sin (twoPi * phi) * synth.vibratoDepth * 0.01 + synth.transpose + synth.bend) / 12.0)
                              : g0;

        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;
        batch.count = 0;
        for (auto& v : synth.voices)
        {
            if (v.isFree())
                continue;
            if (synth.playsDrums && v.note != SynthVoice::holdNote)
                renderDrumVoice (synth, v, l, r, d);
            else
                prepareVoicePiece (synth, v, sample, g0, gv, batch, l, r, d);
        }
        for (auto& v : synth.fadingVoices)
        {
            if (v.isFree())
                continue;
            if (v.fadesAsDrum)
            {
                renderFadingDrum (synth, v, l, r, d);
                continue;
            }
            if (batch.count == PieceBatch::slots)
            {
                finishBatch (synth, batch, l, r, d);
                batch.count = 0;
            }
            prepareVoicePiece (synth, v, sample, g0, gv, batch, l, r, d);
        }
        finishBatch (synth, batch, l, r, d);
    }
}

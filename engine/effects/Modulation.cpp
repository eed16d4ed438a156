// The modulation effect: chorus and flanger (a swept, interpolated delay line) or a
// six-stage phaser, with the right channel's oscillator a quarter period behind.
// Built for AVX2 processors too, with the same samples (see engine/TargetClones.h).
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/effects/ChainEffects.h"
#include "engine/effects/Avx2Loops.h"
#include <algorithm>
#include "engine/effects/FastMath.h"
#include "engine/effects/ChainRest.h"
#include "engine/effects/LineReads.h"
#include "engine/effects/OscillatorPhases.h"
#include "engine/effects/StereoMath.h"
#include <cmath>

void prepareModulation (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    c.modType = std::clamp (p.modType.load(), 0, 2);
    c.modRate = clampSetting (p.modRate.load(), 0.01f, 20.0f);
    c.modDepth = clampSetting (p.modDepth.load(), 0.0f, 1.0f);
    c.modFeedback = clampSetting (p.modFeedback.load(), 0.0f, 0.95f);
    c.modMix = clampSetting (p.modMix.load(), 0.0f, 1.0f);
}

namespace
{
// The modulation works in stretches of the block: first the oscillator's values for every
// sample (which do not depend on one another, so the processor works out four at once),
// then the lines or filters, which run from sample to sample.
constexpr int stretch = 64;

// The oscillator phase of each sample of a stretch, for the left channel and a quarter
// period later for the right, brought into -0.5 ... 0.5 cycles; the phase runs on.
void oscillatorPhases (double& phase, double increment, int count, float* left, float* right) noexcept // audio thread
{
    double cycles[stretch];
    oscillatorphases::step (phase, increment, count, cycles);
    oscillatorphases::reduce (cycles, count, left);
    oscillatorphases::reduceQuarterLater (cycles, count, right);
}
struct PhaserSweep
{
    float depth, topFrequency, piOverRate;
};

// The all-pass coefficient of count samples of one channel from their oscillator phases;
// they do not depend on one another, so the processor works out several at once.
__attribute__ ((always_inline)) inline void phaserCoefficientsOf (const PhaserSweep& p, const float* phases, int count,
                                                                   float* coefficients) noexcept // audio thread
{
    for (int j = 0; j < count; ++j)
    {
        const float s = fastmath::sinReducedCycles (phases[j]);
        // 200 * 15^(0.5 + 0.5 depth s), through exp2 with log2(15).
        const float fp = std::min (200.0f * fastmath::exp2InRange ((0.5f + 0.5f * p.depth * s) * 3.9068906f), p.topFrequency);
        const float t = fastmath::tanInRange (p.piOverRate * fp); // at most 0.45 pi
        coefficients[j] = (t - 1.0f) / (t + 1.0f);
    }
}

struct LineSweep
{
    float base, sweep, depth, rate;
};

// The delay in samples of count samples of one channel of the chorus or flanger.
__attribute__ ((always_inline)) inline void sweptDelaysOf (const LineSweep& w, const float* phases, int count,
                                                            float* delays) noexcept // audio thread
{
    for (int j = 0; j < count; ++j)
        delays[j] = (w.base + (0.5f + 0.5f * fastmath::sinReducedCycles (phases[j])) * w.sweep * w.depth) * w.rate;
}

void phaserCoefficients (const PhaserSweep& p, const float* phases, int count, float* coefficients) noexcept
{
    phaserCoefficientsOf (p, phases, count, coefficients);
}

void sweptDelays (const LineSweep& w, const float* phases, int count, float* delays) noexcept
{
    sweptDelaysOf (w, phases, count, delays);
}

// The same steps eight samples at a time (see Avx2Loops.h).
__attribute__ ((target ("avx2"))) void phaserCoefficientsAvx2 (const PhaserSweep& p, const float* phases, int count,
                                                               float* coefficients) noexcept
{
    phaserCoefficientsOf (p, phases, count, coefficients);
}

__attribute__ ((target ("avx2"))) void sweptDelaysAvx2 (const LineSweep& w, const float* phases, int count, float* delays) noexcept
{
    sweptDelaysOf (w, phases, count, delays);
}
} // namespace

SORVELIN_TARGET_CLONES
void processModulation (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    if (c.modLength < 4)
        return;

    const double rate = c.sampleRate;
    const double increment = c.modRate / rate;
    const float depth = c.modDepth, mix = c.modMix;
    float phases[2][stretch];

    if (c.modType == 2)
    {
        const float feedback = c.modFeedback;
        const float topFrequency = (float) (0.45 * rate);
        const float piOverRate = (float) (3.141592653589793 / rate);
        float coefficients[2][stretch];
        double phase = c.modPhase;
        StereoFloat stages[6];
        for (int k = 0; k < 6; ++k)
            stages[k] = stereo (c.phaserStages[0][k], c.phaserStages[1][k]);
        StereoFloat last = stereo (c.phaserFeedback[0], c.phaserFeedback[1]);

        for (int start = 0; start < numSamples; start += stretch)
        {
            const int count = std::min (stretch, numSamples - start);
            oscillatorPhases (phase, increment, count, phases[0], phases[1]);

            const PhaserSweep sweep { depth, topFrequency, piOverRate };
            for (int ch = 0; ch < 2; ++ch)
            {
                if (useAvx2Loops)
                    phaserCoefficientsAvx2 (sweep, phases[ch], count, coefficients[ch]);
                else
                    phaserCoefficients (sweep, phases[ch], count, coefficients[ch]);
            }

            // Both channels side by side: each step runs the left and the right sample
            // through the stages at once.
            float* l = left + start;
            float* r = right + start;
            for (int j = 0; j < count; ++j)
            {
                const StereoFloat a = stereoAt (coefficients[0] + j, coefficients[1] + j);
                const StereoFloat in = stereoAt (l + j, r + j);
                StereoFloat v = in + last * feedback;
                for (auto& st : stages)
                {
                    const StereoFloat y = a * v + st;
                    st = v - a * y;
                    v = y;
                }
                last = v;
                const StereoFloat out = in + (v - in) * mix * 0.7f;
                l[j] = out[0];
                r[j] = out[1];
            }
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int k = 0; k < 6; ++k)
                c.phaserStages[ch][k] = stages[k][ch];
            c.phaserFeedback[ch] = last[ch];
        }
        c.modPhase = phase;
        return;
    }

    const bool flanger = c.modType == 1;
    const float base = flanger ? 0.0005f : 0.012f;
    const float sweep = flanger ? 0.0045f : 0.018f;
    const float feedback = flanger ? c.modFeedback : 0.0f;
    const float wetGain = flanger ? 0.6f : 0.7f;
    const float fRate = (float) rate;
    const float dry = 1.0f - 0.5f * mix;
    float* line = c.modLine.data();
    const int L = c.modLength;
    // Local copies: the sample writes below could otherwise alias the chain's fields.
    double phase = c.modPhase;
    int w = c.modWriteIndex;
    float delays[2][stretch], fractions[2][stretch];
    int writes[stretch], reads[2][stretch], nexts[2][stretch];

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = std::min (stretch, numSamples - start);
        oscillatorPhases (phase, increment, count, phases[0], phases[1]);

        const LineSweep lineSweep { base, sweep, depth, fRate };
        for (int ch = 0; ch < 2; ++ch)
        {
            if (useAvx2Loops)
                sweptDelaysAvx2 (lineSweep, phases[ch], count, delays[ch]);
            else
                sweptDelays (lineSweep, phases[ch], count, delays[ch]);
        }

        // Where each sample reads the line depends on the write position and the sweep
        // alone, so it is worked out for the whole stretch first (four at once), before
        // the line itself is read and written from sample to sample.
        lineWrites (w, count, L, writes);
        for (int ch = 0; ch < 2; ++ch)
            lineReads<2> (writes, delays[ch], count, L, reads[ch], nexts[ch], fractions[ch]);

        // Both channels side by side: they read the line at their own places but write it
        // at the same one.
        float* l = left + start;
        float* r = right + start;
        for (int j = 0; j < count; ++j)
        {
            const StereoFloat y0 = stereoAt (line + reads[0][j], line + reads[1][j] + 1);
            const StereoFloat y1 = stereoAt (line + nexts[0][j], line + nexts[1][j] + 1);
            const StereoFloat y = y0 + stereoAt (fractions[0] + j, fractions[1] + j) * (y1 - y0);
            const StereoFloat x = stereoAt (l + j, r + j);
            storePair (line + 2 * writes[j], x + feedback * y);
            const StereoFloat out = y * mix * wetGain + x * dry;
            l[j] = out[0];
            r[j] = out[1];
        }
        w = writes[count - 1] + 1 < L ? writes[count - 1] + 1 : 0;
    }

    c.modPhase = phase;
    c.modQuiet = linePairsAreZero (line, c.modWriteIndex, numSamples, L) ? std::min (L, c.modQuiet + numSamples) : 0;
    c.modWriteIndex = w;
}

bool modulationIsSilent (const EffectChain& c) noexcept // audio thread
{
    if (c.modLength < 4)
        return true;
    if (c.modType == 2)
        return samplesAreZero (&c.phaserStages[0][0], 12) && samplesAreZero (c.phaserFeedback, 2);
    return c.modQuiet >= c.modLength;
}

void restModulation (EffectChain& c, int numSamples) noexcept // audio thread
{
    if (c.modLength < 4)
        return;
    // The oscillator's steps of the block, stretch by stretch as the render takes them.
    const double increment = c.modRate / c.sampleRate;
    double cycles[stretch];
    for (int start = 0; start < numSamples; start += stretch)
        oscillatorphases::step (c.modPhase, increment, std::min (stretch, numSamples - start), cycles);
    if (c.modType != 2)
        c.modWriteIndex = (int) (((juce::int64) c.modWriteIndex + numSamples) % c.modLength);
}

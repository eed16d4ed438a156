// The compressor: feed-forward, stereo-linked peak detection with a hard knee, in
// decibels per sample, optionally listening to another layer (the sidechain).
// Built for AVX2 processors too, with the same samples (see engine/TargetClones.h).
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/effects/ChainEffects.h"
#include "engine/effects/Avx2Loops.h"
#include "engine/effects/FastMath.h"
#include <algorithm>
#include <cmath>

namespace
{
float timeCoefficient (float ms, double rate) noexcept
{
    return (float) std::exp (-1.0 / (ms * 0.001 * rate));
}
}

void prepareCompressor (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    c.compThreshold = p.compThreshold.load();
    c.compRatioFactor = 1.0f - 1.0f / clampSetting (p.compRatio.load(), 1.0f, 3.0e38f);
    const double rate = c.sampleRate;
    c.compAttackCoef = c.cached.compAttack (p.compAttack.load(), [rate] (float ms) { return timeCoefficient (clampSetting (ms, 0.05f, 3.0e38f), rate); });
    c.compReleaseCoef = c.cached.compRelease (p.compRelease.load(), [rate] (float ms) { return timeCoefficient (clampSetting (ms, 1.0f, 3.0e38f), rate); });
    c.compMakeup = p.compMakeup.load();
}

namespace
{
// Levels in decibels through base-2 logarithms and powers: 20 log10 (x) = 6.02 log2 (x).
constexpr float decibelsPerOctave = 6.0205999f, octavesPerDecibel = 0.16609640f;
constexpr int stretch = 64;

struct CompressorBlock
{
    float threshold, factor, thresholdLevel, makeup, makeupGain;
};

// The wanted reduction of count samples, which depends on the detector alone, so the
// processor works out several at once.
__attribute__ ((always_inline)) inline void wantedReductionsOf (const CompressorBlock& b, const float* dl, const float* dr,
                                                                 int count, float* reduction) noexcept // audio thread
{
    float detected[stretch], octaves[stretch];
    for (int j = 0; j < count; ++j)
    {
        const float level = std::max (std::abs (dl[j]), std::abs (dr[j])) + 1e-9f;
        // Levels that are not normal numbers (a blown-up signal) are kept out of the
        // logarithm; that signal is silenced after the chain anyway.
        reduction[j] = level > b.thresholdLevel ? 1.0f : 0.0f;
        detected[j] = level < 3.0e38f ? level : 1.0f;
    }

    for (int j = 0; j < count; ++j)
        octaves[j] = fastmath::log2InRange (detected[j]);

    for (int j = 0; j < count; ++j)
    {
        const float over = decibelsPerOctave * octaves[j] - b.threshold;
        reduction[j] = reduction[j] * b.factor * (over > 0.0f ? over : 0.0f);
    }
}

// The gains of count samples from their envelope values, applied to both channels.
__attribute__ ((always_inline)) inline void applyGainsOf (const CompressorBlock& b, const float* envelopes, int count,
                                                           float* l, float* r) noexcept // audio thread
{
    float exponent[stretch], reducedGain[stretch];
    for (int j = 0; j < count; ++j)
        exponent[j] = std::clamp ((b.makeup - envelopes[j]) * octavesPerDecibel, -120.0f, 120.0f);

    for (int j = 0; j < count; ++j)
        reducedGain[j] = fastmath::exp2InRange (exponent[j]);

    for (int j = 0; j < count; ++j)
    {
        const float gain = envelopes[j] == 0.0f ? b.makeupGain : reducedGain[j];
        l[j] *= gain;
        r[j] *= gain;
    }
}

void wantedReductions (const CompressorBlock& b, const float* dl, const float* dr, int count, float* reduction) noexcept
{
    wantedReductionsOf (b, dl, dr, count, reduction);
}

void applyGains (const CompressorBlock& b, const float* envelopes, int count, float* l, float* r) noexcept
{
    applyGainsOf (b, envelopes, count, l, r);
}

// The same steps eight samples at a time (see Avx2Loops.h).
__attribute__ ((target ("avx2"))) void wantedReductionsAvx2 (const CompressorBlock& b, const float* dl, const float* dr,
                                                             int count, float* reduction) noexcept
{
    wantedReductionsOf (b, dl, dr, count, reduction);
}

__attribute__ ((target ("avx2"))) void applyGainsAvx2 (const CompressorBlock& b, const float* envelopes, int count,
                                                       float* l, float* r) noexcept
{
    applyGainsOf (b, envelopes, count, l, r);
}
} // namespace

SORVELIN_TARGET_CLONES
void processCompressor (EffectChain& c, float* left, float* right, int numSamples,
                        const float* sidechainLeft, const float* sidechainRight) noexcept // audio thread
{
    const float* detectLeft = sidechainLeft != nullptr ? sidechainLeft : left;
    const float* detectRight = sidechainLeft != nullptr ? (sidechainRight != nullptr ? sidechainRight : sidechainLeft) : right;
    const float threshold = c.compThreshold, factor = c.compRatioFactor, makeup = c.compMakeup;
    const float attack = c.compAttackCoef, release = c.compReleaseCoef;
    float envelope = c.compEnvelope;

    // Below the threshold (or at ratio 1) there is nothing to reduce, and with no
    // reduction left the gain is the make-up alone.
    const auto decibelsAsLevel = [] (float db) { return std::pow (10.0f, db / 20.0f); };
    const float thresholdLevel = factor > 0.0f ? c.cached.compThreshold (threshold, decibelsAsLevel) : 3.0e38f;
    const float makeupGain = c.cached.compMakeup (makeup, decibelsAsLevel);
    const CompressorBlock block { threshold, factor, thresholdLevel, makeup, makeupGain };

    // In stretches of the block: the wanted reduction of every sample, several at once,
    // then the envelope from sample to sample, then the gains, several at once again.
    float reduction[stretch];

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = std::min (stretch, numSamples - start);
        if (useAvx2Loops)
            wantedReductionsAvx2 (block, detectLeft + start, detectRight + start, count, reduction);
        else
            wantedReductions (block, detectLeft + start, detectRight + start, count, reduction);

        for (int j = 0; j < count; ++j)
        {
            const float target = reduction[j];
            envelope = target + (envelope - target) * (target > envelope ? attack : release);
            reduction[j] = envelope;
        }

        if (useAvx2Loops)
            applyGainsAvx2 (block, reduction, count, left + start, right + start);
        else
            applyGains (block, reduction, count, left + start, right + start);
    }

    c.compEnvelope = envelope;
}

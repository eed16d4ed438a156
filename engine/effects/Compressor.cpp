// The compressor: feed-forward, stereo-linked peak detection with a hard knee, in
// decibels per sample, optionally listening to another layer (the sidechain).
// Built for AVX2 processors too, with the same samples (see engine/TargetClones.h).
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/effects/ChainEffects.h"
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
    c.compAttackCoef = timeCoefficient (clampSetting (p.compAttack.load(), 0.05f, 3.0e38f), c.sampleRate);
    c.compReleaseCoef = timeCoefficient (clampSetting (p.compRelease.load(), 1.0f, 3.0e38f), c.sampleRate);
    c.compMakeup = p.compMakeup.load();
}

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
    const float thresholdLevel = factor > 0.0f ? std::pow (10.0f, threshold / 20.0f) : 3.0e38f;
    const float makeupGain = std::pow (10.0f, makeup / 20.0f);
    // Levels in decibels through base-2 logarithms and powers: 20 log10 (x) = 6.02 log2 (x).
    constexpr float decibelsPerOctave = 6.0205999f, octavesPerDecibel = 0.16609640f;

    // In stretches of the block: the wanted reduction of every sample (which depends on
    // the detector alone, so the processor works out four at once), then the envelope
    // from sample to sample, then the gains, four at once again.
    constexpr int stretch = 64;
    float detected[stretch], octaves[stretch], reduction[stretch], exponent[stretch], reducedGain[stretch];

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = std::min (stretch, numSamples - start);
        const float* dl = detectLeft + start;
        const float* dr = detectRight + start;

        for (int j = 0; j < count; ++j)
        {
            const float level = std::max (std::abs (dl[j]), std::abs (dr[j])) + 1e-9f;
            // Levels that are not normal numbers (a blown-up signal) are kept out of the
            // logarithm; that signal is silenced after the chain anyway.
            reduction[j] = level > thresholdLevel ? 1.0f : 0.0f;
            detected[j] = level < 3.0e38f ? level : 1.0f;
        }

        for (int j = 0; j < count; ++j)
            octaves[j] = fastmath::log2InRange (detected[j]);

        for (int j = 0; j < count; ++j)
        {
            const float over = decibelsPerOctave * octaves[j] - threshold;
            reduction[j] = reduction[j] * factor * (over > 0.0f ? over : 0.0f);
        }

        for (int j = 0; j < count; ++j)
        {
            const float target = reduction[j];
            envelope = target + (envelope - target) * (target > envelope ? attack : release);
            reduction[j] = envelope;
            exponent[j] = std::clamp ((makeup - envelope) * octavesPerDecibel, -120.0f, 120.0f);
        }

        for (int j = 0; j < count; ++j)
            reducedGain[j] = fastmath::exp2InRange (exponent[j]);

        float* l = left + start;
        float* r = right + start;
        for (int j = 0; j < count; ++j)
        {
            const float gain = reduction[j] == 0.0f ? makeupGain : reducedGain[j];
            l[j] *= gain;
            r[j] *= gain;
        }
    }

    c.compEnvelope = envelope;
}

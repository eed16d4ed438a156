// The compressor: feed-forward, stereo-linked peak detection with a hard knee, in
// decibels per sample, optionally listening to another layer (the sidechain).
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

void processCompressor (EffectChain& c, float* left, float* right, int numSamples,
                        const float* sidechainLeft, const float* sidechainRight) noexcept // audio thread
{
    const float* detectLeft = sidechainLeft != nullptr ? sidechainLeft : left;
    const float* detectRight = sidechainLeft != nullptr ? (sidechainRight != nullptr ? sidechainRight : sidechainLeft) : right;
    const float threshold = c.compThreshold, factor = c.compRatioFactor, makeup = c.compMakeup;
    const float attack = c.compAttackCoef, release = c.compReleaseCoef;
    float envelope = c.compEnvelope;

    // Below the threshold (or at ratio 1) there is nothing to reduce, and with no
    // reduction left the gain is the make-up alone: both skip the per-sample log and power.
    const float thresholdLevel = factor > 0.0f ? std::pow (10.0f, threshold / 20.0f) : 3.0e38f;
    const float makeupGain = std::pow (10.0f, makeup / 20.0f);
    // Levels in decibels through base-2 logarithms and powers: 20 log10 (x) = 6.02 log2 (x).
    constexpr float decibelsPerOctave = 6.0205999f, octavesPerDecibel = 0.16609640f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float level = std::max (std::abs (detectLeft[i]), std::abs (detectRight[i]));
        float target = 0.0f;
        if (level + 1e-9f > thresholdLevel)
            target = factor * std::max (0.0f, decibelsPerOctave * fastmath::log2 (level + 1e-9f) - threshold);
        envelope = target + (envelope - target) * (target > envelope ? attack : release);
        const float gain = envelope == 0.0f ? makeupGain : fastmath::exp2 ((makeup - envelope) * octavesPerDecibel);
        left[i] *= gain;
        right[i] *= gain;
    }

    c.compEnvelope = envelope;
}

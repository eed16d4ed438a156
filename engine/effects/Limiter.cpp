// The limiter: an instant-attack peak limiter without look-ahead; the output never
// exceeds the ceiling and the gain recovers with the release time.
// Built for AVX2 processors too, with the same samples (see engine/TargetClones.h).
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/effects/ChainEffects.h"
#include <algorithm>
#include <cmath>

void prepareLimiter (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    c.limitInputGain = std::pow (10.0f, clampSetting (p.limitGain.load(), 0.0f, 30.0f) / 20.0f);
    c.limitCeiling = std::pow (10.0f, clampSetting (p.limitCeiling.load(), -30.0f, 0.0f) / 20.0f);
    const float ms = clampSetting (p.limitRelease.load(), 1.0f, 3.0e38f);
    c.limitReleaseCoef = (float) std::exp (-1.0 / (ms * 0.001 * c.sampleRate));
}

SORVELIN_TARGET_CLONES
void processLimiter (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    const float inputGain = c.limitInputGain, ceiling = c.limitCeiling, release = c.limitReleaseCoef;
    float envelope = c.limitEnvelope;

    for (int i = 0; i < numSamples; ++i)
    {
        const float peak = std::max (std::abs (left[i]), std::abs (right[i])) * inputGain;
        envelope = std::max (envelope * release, peak);
        const float g = (envelope > ceiling ? ceiling / envelope : 1.0f) * inputGain;
        left[i] *= g;
        right[i] *= g;
    }

    c.limitEnvelope = envelope;
}

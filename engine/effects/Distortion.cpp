// The distortion: soft clip, hard clip or wave fold, halved, then a one-pole tone filter.
// Built for AVX2 processors too, with the same samples (see engine/TargetClones.h).
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/effects/ChainEffects.h"
#include "engine/effects/FilterDesign.h"
#include <algorithm>
#include "engine/effects/StereoMath.h"
#include <cmath>

void prepareDistortion (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    c.distType = std::clamp (p.distType.load(), 0, 2);
    c.distGain = decibelsToGain (p.distDrive.load());
    c.distNorm = c.distType == 0 ? 1.0f / std::tanh (std::max (1.0f, c.distGain)) : 1.0f;
    c.distToneCoef = onePoleCoefficient (c.sampleRate, p.distTone.load());
    c.distMix = clampSetting (p.distMix.load(), 0.0f, 1.0f);
}

namespace
{
// Soft (type 0) or hard (type 1) clipping with both channels side by side: each step
// shapes and filters the left and the right sample at once.
template <int type>
__attribute__ ((always_inline)) inline void clipStereo (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    const float gain = c.distGain, norm = c.distNorm, coef = c.distToneCoef, mix = c.distMix;
    const StereoFloat one = { 1.0f, 1.0f, 1.0f, 1.0f };
    StereoFloat state = stereo (c.distToneState[0], c.distToneState[1]);

    // In stretches of the block: first the clipped value of every sample, which depends
    // on the input alone (so it runs four samples of a channel at once), then the tone
    // filter, which runs from sample to sample.
    constexpr int stretch = 64;
    float shaped[2][stretch];
    const auto shape = [gain, norm, one] (StereoFloat x)
    {
        const StereoFloat v = x * gain;
        StereoFloat y;
        if constexpr (type == 0)
        {
            y = tanhStereo (v) * norm;
        }
        else
        {
            y = v < -one ? -one : v; // as std::clamp (v, -1, 1), NaN passed on
            y = one < y ? one : y;
        }
        return y * 0.5f;
    };

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = std::min (stretch, numSamples - start);
        float* l = left + start;
        float* r = right + start;
        mapFourAtATime (l, shaped[0], count, shape);
        mapFourAtATime (r, shaped[1], count, shape);

        for (int j = 0; j < count; ++j)
        {
            const StereoFloat in = stereo (l[j], r[j]);
            const StereoFloat y = stereo (shaped[0][j], shaped[1][j]);
            state = y + (state - y) * coef;
            const StereoFloat out = in + (state - in) * mix;
            l[j] = out[0];
            r[j] = out[1];
        }
    }

    c.distToneState[0] = state[0];
    c.distToneState[1] = state[1];
}

// The wave fold, one channel after the other.
__attribute__ ((always_inline)) inline void foldChannels (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    const float gain = c.distGain, coef = c.distToneCoef, mix = c.distMix;
    float* channels[2] = { left, right };

    for (int ch = 0; ch < 2; ++ch)
    {
        float* x = channels[ch];
        float state = c.distToneState[ch];

        for (int i = 0; i < numSamples; ++i)
        {
            const float in = x[i];
            const float t = (in * gain + 1.0f) * 0.25f;
            const float y = (1.0f - 4.0f * std::abs (t - std::floor (t) - 0.5f)) * 0.5f;
            state = y + (state - y) * coef;
            x[i] = in + (state - in) * mix;
        }

        c.distToneState[ch] = state;
    }
}
} // namespace

SORVELIN_TARGET_CLONES
void processDistortion (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    if (c.distType == 0)
        clipStereo<0> (c, left, right, numSamples);
    else if (c.distType == 1)
        clipStereo<1> (c, left, right, numSamples);
    else
        foldChannels (c, left, right, numSamples);
}

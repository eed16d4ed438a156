// The distortion: soft clip, hard clip or wave fold, halved, then a one-pole tone filter.
// Built for AVX2 processors too, with the same samples (see engine/TargetClones.h).
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/effects/ChainEffects.h"
#include "engine/effects/Avx2Loops.h"
#include "engine/effects/FilterDesign.h"
#include <algorithm>
#include "engine/effects/StereoMath.h"
#include <cmath>

void prepareDistortion (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    c.distType = std::clamp (p.distType.load(), 0, 2);
    c.distGain = c.cached.distGain (p.distDrive.load(), decibelsToGain);
    c.distNorm = c.distType == 0 ? c.cached.distNorm (c.distGain, [] (float g) { return 1.0f / std::tanh (std::max (1.0f, g)); })
                                 : 1.0f;
    const double rate = c.sampleRate;
    c.distToneCoef = c.cached.distTone (p.distTone.load(), [rate] (float f) { return onePoleCoefficient (rate, f); });
    c.distMix = clampSetting (p.distMix.load(), 0.0f, 1.0f);
}

namespace
{
// Soft (type 0) or hard (type 1) clipping, halved, lane by lane.
template <int type>
struct ClipShape
{
    float gain, norm;

    template <typename Lanes>
    __attribute__ ((always_inline)) Lanes operator() (Lanes x) const noexcept
    {
        const Lanes one = Lanes {} + 1.0f;
        const Lanes v = x * gain;
        Lanes y;
        if constexpr (type == 0)
        {
            y = tanhLanes (v) * norm;
        }
        else
        {
            y = v < -one ? -one : v; // as std::clamp (v, -1, 1), NaN passed on
            y = one < y ? one : y;
        }
        return y * 0.5f;
    }
};

template <int type>
void clipChannels (const ClipShape<type>& shape, const float* l, const float* r, float* shapedLeft, float* shapedRight,
                   int count) noexcept
{
    mapLanes<StereoFloat> (l, shapedLeft, count, shape);
    mapLanes<StereoFloat> (r, shapedRight, count, shape);
}

// The same steps eight samples at a time (see Avx2Loops.h).
template <int type>
__attribute__ ((target ("avx2"))) void clipChannelsAvx2 (const ClipShape<type>& shape, const float* l, const float* r,
                                                         float* shapedLeft, float* shapedRight, int count) noexcept
{
    mapLanes<EightFloats> (l, shapedLeft, count, shape);
    mapLanes<EightFloats> (r, shapedRight, count, shape);
}

// Soft or hard clipping with both channels side by side: each step shapes and filters
// the left and the right sample at once.
template <int type>
__attribute__ ((always_inline)) inline void clipStereo (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    const float coef = c.distToneCoef, mix = c.distMix;
    StereoFloat state = stereo (c.distToneState[0], c.distToneState[1]);

    // In stretches of the block: first the clipped value of every sample, which depends
    // on the input alone (so it runs several samples of a channel at once), then the tone
    // filter, which runs from sample to sample.
    constexpr int stretch = 64;
    float shaped[2][stretch];
    const ClipShape<type> shape { c.distGain, c.distNorm };

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = std::min (stretch, numSamples - start);
        float* l = left + start;
        float* r = right + start;
        if (useAvx2Loops)
            clipChannelsAvx2 (shape, l, r, shaped[0], shaped[1], count);
        else
            clipChannels (shape, l, r, shaped[0], shaped[1], count);

        for (int j = 0; j < count; ++j)
        {
            const StereoFloat in = stereoAt (l + j, r + j);
            const StereoFloat y = stereoAt (shaped[0] + j, shaped[1] + j);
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

// The bit crusher: sample-and-hold at a lower rate with quantisation to fewer levels.
// Built for AVX2 processors too, with the same samples (see engine/TargetClones.h).
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/effects/ChainEffects.h"
#include "engine/effects/StereoMath.h"
#include <algorithm>
#include <cmath>

void prepareCrusher (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    const float rate = (float) c.sampleRate;
    c.crushLevels = c.cached.crushLevels (p.crushBits.load(), [] (float bits) { return std::pow (2.0f, clampSetting (bits, 1.0f, 16.0f) - 1.0f); });
    c.crushHold = std::max (1.0f, rate / clampSetting (p.crushRate.load(), 200.0f, rate));
    c.crushMix = clampSetting (p.crushMix.load(), 0.0f, 1.0f);
}

namespace
{
// std::round (clampSetting (x, -1, 1) * levels) / levels in every lane: the clamp through
// the processor's max and min (which give -1 for NaN, as the clamp does) and the
// rounding half away from zero from the truncated value, with the sign kept for zeros.
inline StereoFloat quantise (StereoFloat x, StereoFloat levels) noexcept
{
    const StereoFloat one = { 1.0f, 1.0f, 1.0f, 1.0f };
    const StereoFloat limited = __builtin_ia32_minps (__builtin_ia32_maxps (x, -one), one);
    const StereoFloat scaled = limited * levels;
    const StereoFloat truncated = __builtin_convertvector (__builtin_convertvector (scaled, StereoMask), StereoFloat);
    const StereoMask sign = (StereoMask) scaled & (int32_t) 0x80000000;
    const StereoFloat away = (StereoFloat) ((StereoMask) one | sign);
    const StereoFloat magnitudeLeft = (StereoFloat) ((StereoMask) (scaled - truncated) & 0x7fffffff);
    const StereoFloat rounded = magnitudeLeft >= 0.5f ? truncated + away : truncated;
    return (StereoFloat) ((StereoMask) rounded | sign) / levels;
}
} // namespace

SORVELIN_TARGET_CLONES
void processCrusher (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    const float mix = c.crushMix, hold = c.crushHold;
    const StereoFloat levels = { c.crushLevels, c.crushLevels, c.crushLevels, c.crushLevels };
    float counter = c.crushCounter;
    StereoFloat held = stereo (c.crushHeld[0], c.crushHeld[1]);

    // In stretches of the block: first the quantised value of every sample (four samples
    // of a channel at once), then the hold from sample to sample, both channels side by
    // side.
    constexpr int stretch = 64;
    float quantised[2][stretch];
    const auto shape = [levels] (StereoFloat x) { return quantise (x, levels); };

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = std::min (stretch, numSamples - start);
        float* l = left + start;
        float* r = right + start;
        mapFourAtATime (l, quantised[0], count, shape);
        mapFourAtATime (r, quantised[1], count, shape);

        for (int j = 0; j < count; ++j)
        {
            counter -= 1.0f;
            if (counter <= 0.0f)
            {
                counter += hold;
                held = stereoAt (quantised[0] + j, quantised[1] + j);
            }
            const StereoFloat x = stereoAt (l + j, r + j);
            const StereoFloat out = x + (held - x) * mix;
            l[j] = out[0];
            r[j] = out[1];
        }
    }

    c.crushCounter = counter;
    c.crushHeld[0] = held[0];
    c.crushHeld[1] = held[1];
}

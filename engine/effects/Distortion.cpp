// The distortion: soft clip, hard clip or wave fold, halved, then a one-pole tone filter.
#include "engine/effects/ChainEffects.h"
#include "engine/effects/FilterDesign.h"
#include <algorithm>
#include "engine/effects/FastMath.h"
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

void processDistortion (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    const float gain = c.distGain, norm = c.distNorm, coef = c.distToneCoef, mix = c.distMix;
    const int type = c.distType;
    float* channels[2] = { left, right };

    for (int ch = 0; ch < 2; ++ch)
    {
        float* x = channels[ch];
        float state = c.distToneState[ch];

        for (int i = 0; i < numSamples; ++i)
        {
            const float in = x[i];
            const float v = in * gain;
            float y;
            if (type == 0)
                y = fastmath::tanh (v) * norm;
            else if (type == 1)
                y = std::clamp (v, -1.0f, 1.0f);
            else
            {
                const float t = (v + 1.0f) * 0.25f;
                y = 1.0f - 4.0f * std::abs (t - std::floor (t) - 0.5f);
            }
            y *= 0.5f;
            state = y + (state - y) * coef;
            x[i] = in + (state - in) * mix;
        }

        c.distToneState[ch] = state;
    }
}

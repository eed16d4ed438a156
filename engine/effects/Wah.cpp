// The auto-wah: a band-pass state-variable filter swept between 350 Hz and 2400 Hz by a
// sine oscillator.
// Built for AVX2 processors too, with the same samples (see engine/TargetClones.h).
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/effects/ChainEffects.h"
#include "engine/effects/FastMath.h"
#include "engine/effects/StereoMath.h"
#include <algorithm>
#include <cmath>

void prepareWah (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    c.wahRate = clampSetting (p.wahRate.load(), 0.05f, 20.0f);
    c.wahDepth = clampSetting (p.wahDepth.load(), 0.0f, 1.0f);
    c.wahDamping = 1.0f / clampSetting (p.wahReso.load(), 0.5f, 20.0f);
    c.wahMix = clampSetting (p.wahMix.load(), 0.0f, 1.0f);
}

SORVELIN_TARGET_CLONES
void processWah (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    const double rate = c.sampleRate;
    const double increment = c.wahRate / rate;
    const float k = c.wahDamping, mix = c.wahMix, depth = c.wahDepth;
    const float topFrequency = (float) (0.45 * rate);
    const float piOverRate = (float) (3.141592653589793 / rate);

    double phase = c.wahPhase;
    StereoFloat ic1 = stereo (c.wahState[0][0], c.wahState[1][0]);
    StereoFloat ic2 = stereo (c.wahState[0][1], c.wahState[1][1]);

    // In stretches of the block: first the filter coefficients of every sample, which do
    // not depend on one another (so the processor overlaps them, four at a time), then
    // the filter itself, which runs from sample to sample.
    constexpr int stretch = 64;
    float reduced[stretch], a1s[stretch], a2s[stretch], a3s[stretch];

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = std::min (stretch, numSamples - start);

        for (int j = 0; j < count; ++j)
        {
            reduced[j] = fastmath::reducePhase (phase); // the phase stays in 0 ... 1
            phase += increment;
            if (phase >= 1.0)
                phase -= std::floor (phase);
        }

        for (int j = 0; j < count; ++j)
        {
            const float h = 0.5f + fastmath::sinReducedCycles (reduced[j]) * 0.5f * depth;
            // 350 * (48/7)^h, through exp2 with log2(48/7); h lies in 0 ... 1.
            const float fc = std::min (350.0f * fastmath::exp2InRange (h * 2.7776076f), topFrequency);
            const float g = fastmath::tanInRange (piOverRate * fc); // at most 0.45 pi
            const float a1 = 1.0f / (1.0f + g * (g + k));
            a1s[j] = a1;
            a2s[j] = g * a1;
            a3s[j] = g * (g * a1);
        }

        // Both channels side by side: each step filters the left and the right sample at
        // once, so the two channels' filters share one run from sample to sample.
        float* l = left + start;
        float* r = right + start;
        const float bandGain = 2.5f * k;
        for (int j = 0; j < count; ++j)
        {
            const StereoFloat in = stereo (l[j], r[j]);
            const StereoFloat d = in - ic2;
            const StereoFloat band = a1s[j] * ic1 + a2s[j] * d;
            const StereoFloat low = ic2 + a2s[j] * ic1 + a3s[j] * d;
            ic1 = 2.0f * band - ic1;
            ic2 = 2.0f * low - ic2;
            const StereoFloat out = in + (bandGain * band - in) * mix;
            l[j] = out[0];
            r[j] = out[1];
        }
    }

    c.wahPhase = phase;
    for (int ch = 0; ch < 2; ++ch)
    {
        c.wahState[ch][0] = ic1[ch];
        c.wahState[ch][1] = ic2[ch];
    }
}

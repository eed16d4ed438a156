// The auto-wah: a band-pass state-variable filter swept between 350 Hz and 2400 Hz by a
// sine oscillator.
#include "engine/effects/ChainEffects.h"
#include "engine/effects/FastMath.h"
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

void processWah (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    const double rate = c.sampleRate;
    const double increment = c.wahRate / rate;
    const float k = c.wahDamping, mix = c.wahMix, depth = c.wahDepth;
    const float topFrequency = (float) (0.45 * rate);
    const float piOverRate = (float) (3.141592653589793 / rate);
    float* channels[2] = { left, right };

    double phase = c.wahPhase;
    float state[2][2] = { { c.wahState[0][0], c.wahState[0][1] }, { c.wahState[1][0], c.wahState[1][1] } };

    for (int i = 0; i < numSamples; ++i)
    {
        const float s = fastmath::sinCycles (phase);
        phase += increment;
        if (phase >= 1.0)
            phase -= std::floor (phase);

        const float h = 0.5f + s * 0.5f * depth;
        // 350 * (48/7)^h, through exp2 with log2(48/7).
        const float fc = std::min (350.0f * fastmath::exp2 (h * 2.7776076f), topFrequency);
        const float g = fastmath::tan (piOverRate * fc);
        const float a1 = 1.0f / (1.0f + g * (g + k));
        const float a2 = g * a1;
        const float a3 = g * a2;

        for (int ch = 0; ch < 2; ++ch)
        {
            float& ic1 = state[ch][0];
            float& ic2 = state[ch][1];
            const float x = channels[ch][i];
            const float d = x - ic2;
            const float band = a1 * ic1 + a2 * d;
            const float low = ic2 + a2 * ic1 + a3 * d;
            ic1 = 2.0f * band - ic1;
            ic2 = 2.0f * low - ic2;
            channels[ch][i] = x + (2.5f * k * band - x) * mix;
        }
    }

    c.wahPhase = phase;
    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < 2; ++j)
            c.wahState[ch][j] = state[ch][j];
}

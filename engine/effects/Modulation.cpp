// The modulation effect: chorus and flanger (a swept, interpolated delay line) or a
// six-stage phaser, with the right channel's oscillator a quarter period behind.
#include "engine/effects/ChainEffects.h"
#include <algorithm>
#include "engine/effects/FastMath.h"
#include <cmath>

void prepareModulation (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    c.modType = std::clamp (p.modType.load(), 0, 2);
    c.modRate = clampSetting (p.modRate.load(), 0.01f, 20.0f);
    c.modDepth = clampSetting (p.modDepth.load(), 0.0f, 1.0f);
    c.modFeedback = clampSetting (p.modFeedback.load(), 0.0f, 0.95f);
    c.modMix = clampSetting (p.modMix.load(), 0.0f, 1.0f);
}

void processModulation (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    if (c.modLineLeft.empty())
        return;

    const double rate = c.sampleRate;
    const double increment = c.modRate / rate;
    const float depth = c.modDepth, mix = c.modMix;
    float* channels[2] = { left, right };

    if (c.modType == 2)
    {
        const float feedback = c.modFeedback;
        const float topFrequency = (float) (0.45 * rate);
        const float piOverRate = (float) (3.141592653589793 / rate);

        for (int i = 0; i < numSamples; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const float s = fastmath::sinCycles (c.modPhase + 0.25 * ch);
                // 200 * 15^(0.5 + 0.5 depth s), through exp2 with log2(15).
                const float fp = std::min (200.0f * fastmath::exp2 ((0.5f + 0.5f * depth * s) * 3.9068906f), topFrequency);
                const float t = fastmath::tan (piOverRate * fp);
                const float a = (t - 1.0f) / (t + 1.0f);

                const float x = channels[ch][i];
                float v = x + c.phaserFeedback[ch] * feedback;
                for (auto& st : c.phaserStages[ch])
                {
                    const float y = a * v + st;
                    st = v - a * y;
                    v = y;
                }
                c.phaserFeedback[ch] = v;
                channels[ch][i] = x + (v - x) * mix * 0.7f;
            }
            c.modPhase += increment;
            c.modPhase -= std::floor (c.modPhase);
        }
        return;
    }

    const bool flanger = c.modType == 1;
    const float base = flanger ? 0.0005f : 0.012f;
    const float sweep = flanger ? 0.0045f : 0.018f;
    const float feedback = flanger ? c.modFeedback : 0.0f;
    const float wetGain = flanger ? 0.6f : 0.7f;
    const float fRate = (float) rate;
    std::vector<float>* lines[2] = { &c.modLineLeft, &c.modLineRight };
    const int L = (int) c.modLineLeft.size();
    // Local copies: the sample writes below could otherwise alias the chain's fields.
    double phase = c.modPhase;
    int w = c.modWriteIndex;

    for (int i = 0; i < numSamples; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            float* line = lines[ch]->data();
            const float s = fastmath::sinCycles (phase + 0.25 * ch);
            const float d = (base + (0.5f + 0.5f * s) * sweep * depth) * fRate;
            float read = (float) w - d;
            while (read < 0.0f)
                read += (float) L;
            int idx = (int) read;
            if (idx >= L)
                idx -= L;
            const float f = read - (float) (int) read;
            const float y0 = line[idx];
            const float y = y0 + f * (line[idx + 1 < L ? idx + 1 : 0] - y0);
            const float x = channels[ch][i];
            line[w] = x + feedback * y;
            channels[ch][i] = y * mix * wetGain + x * (1.0f - 0.5f * mix);
        }
        w = w + 1 < L ? w + 1 : 0;
        phase += increment;
        if (phase >= 1.0)
            phase -= std::floor (phase);
    }

    c.modPhase = phase;
    c.modWriteIndex = w;
}

// The delay: a stereo feedback delay whose time glides to a new setting over about
// 50 ms and whose feedback path is damped at 5 kHz.
// Built for AVX2 processors too, with the same samples (see engine/TargetClones.h).
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/effects/ChainEffects.h"
#include <algorithm>
#include <cmath>

void prepareDelay (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    const float maxDelay = std::max (1.0f, (float) c.delayLineLeft.size() - 3.0f);
    c.delayTarget = clampSetting (p.delayTime.load() * (float) c.sampleRate, 1.0f, maxDelay);
    c.delayFeedback = clampSetting (p.delayFeedback.load(), 0.0f, 0.95f);
    c.delayMix = clampSetting (p.delayMix.load(), 0.0f, 1.0f);
}

SORVELIN_TARGET_CLONES
void processDelay (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    const int L = (int) c.delayLineLeft.size();
    if (L < 4)
        return;

    const double rate = c.sampleRate;
    const float glide = (float) (1.0 - std::exp (-1.0 / (0.05 * rate)));
    const float k = (float) std::exp (-6.283185307179586 * std::min (0.49 * rate, 5000.0) / rate);
    const float feedback = c.delayFeedback, mix = c.delayMix, target = c.delayTarget;
    float* lineL = c.delayLineLeft.data();
    float* lineR = c.delayLineRight.data();
    float smoothed = c.delaySmoothed;
    float dampL = c.delayDampState[0], dampR = c.delayDampState[1];
    int w = c.delayWriteIndex;

    for (int i = 0; i < numSamples; ++i)
    {
        smoothed += glide * (target - smoothed);
        float read = (float) w - smoothed;
        if (read < 0.0f)
            read += (float) L;
        int idx = (int) read;
        if (idx >= L)
            idx -= L;
        const float f = read - (float) (int) read;
        const int next = idx + 1 < L ? idx + 1 : 0;

        const float xL = left[i], xR = right[i];
        const float yL = lineL[idx] + f * (lineL[next] - lineL[idx]);
        const float yR = lineR[idx] + f * (lineR[next] - lineR[idx]);
        dampL = yL + (dampL - yL) * k;
        dampR = yR + (dampR - yR) * k;
        lineL[w] = xL + dampL * feedback;
        lineR[w] = xR + dampR * feedback;
        left[i] = yL * mix + xL * (1.0f - 0.5f * mix);
        right[i] = yR * mix + xR * (1.0f - 0.5f * mix);

        w = w + 1 < L ? w + 1 : 0;
    }

    c.delaySmoothed = smoothed;
    c.delayDampState[0] = dampL;
    c.delayDampState[1] = dampR;
    c.delayWriteIndex = w;
}

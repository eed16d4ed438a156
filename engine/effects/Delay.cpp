// The delay: a stereo feedback delay whose time glides to a new setting over about
// 50 ms and whose feedback path is damped at 5 kHz.
// Built for AVX2 processors too, with the same samples (see engine/TargetClones.h).
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/effects/ChainEffects.h"
#include "engine/effects/ChainRest.h"
#include "engine/effects/LineReads.h"
#include <algorithm>
#include <cmath>

void prepareDelay (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    const float maxDelay = std::max (1.0f, (float) c.delayLength - 3.0f);
    c.delayTarget = clampSetting (p.delayTime.load() * (float) c.sampleRate, 1.0f, maxDelay);
    c.delayFeedback = clampSetting (p.delayFeedback.load(), 0.0f, 0.95f);
    c.delayMix = clampSetting (p.delayMix.load(), 0.0f, 1.0f);
}

SORVELIN_TARGET_CLONES
void processDelay (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    const int L = c.delayLength;
    if (L < 4)
        return;

    const float glide = c.delayGlide, k = c.delayDampCoef;
    const float feedback = c.delayFeedback, mix = c.delayMix, target = c.delayTarget;
    const float dry = 1.0f - 0.5f * mix;
    float* line = c.delayLine.data();
    float smoothed = c.delaySmoothed;
    StereoFloat damp = stereo (c.delayDampState[0], c.delayDampState[1]);
    int w = c.delayWriteIndex;

    // Once the glide has come to rest (a step no longer moves it) it stays where it is.
    const bool resting = smoothed + glide * (target - smoothed) == smoothed;

    // In stretches of the block: first the delay of every sample and where it reads the
    // line (four samples at once), then the line itself, both channels side by side.
    constexpr int stretch = 64;
    float delays[stretch], fractions[stretch];
    int writes[stretch], reads[stretch], nexts[stretch];

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = std::min (stretch, numSamples - start);
        if (resting)
            std::fill (delays, delays + count, smoothed);
        else
            for (int j = 0; j < count; ++j)
            {
                smoothed += glide * (target - smoothed);
                delays[j] = smoothed;
            }
        lineWrites (w, count, L, writes);
        lineReads<2> (writes, delays, count, L, reads, nexts, fractions);

        float* l = left + start;
        float* r = right + start;
        for (int j = 0; j < count; ++j)
        {
            const StereoFloat x = stereoAt (l + j, r + j);
            const StereoFloat y0 = loadPair (line + reads[j]);
            const StereoFloat y = y0 + fractions[j] * (loadPair (line + nexts[j]) - y0);
            damp = y + (damp - y) * k;
            storePair (line + 2 * writes[j], x + damp * feedback);
            const StereoFloat out = y * mix + x * dry;
            l[j] = out[0];
            r[j] = out[1];
        }
        w = writes[count - 1] + 1 < L ? writes[count - 1] + 1 : 0;
    }

    c.delaySmoothed = smoothed;
    c.delayDampState[0] = damp[0];
    c.delayDampState[1] = damp[1];
    c.delayQuiet = linePairsAreZero (line, c.delayWriteIndex, numSamples, L) ? std::min (L, c.delayQuiet + numSamples) : 0;
    c.delayWriteIndex = w;
}

bool delayIsSilent (const EffectChain& c) noexcept // audio thread
{
    const float smoothed = c.delaySmoothed;
    return c.delayLength < 4
           || (c.delayQuiet >= c.delayLength && samplesAreZero (c.delayDampState, 2)
               && smoothed + c.delayGlide * (c.delayTarget - smoothed) == smoothed);
}

void restDelay (EffectChain& c, int numSamples) noexcept // audio thread
{
    const int L = c.delayLength;
    if (L < 4)
        return;
    c.delayWriteIndex = (int) (((juce::int64) c.delayWriteIndex + numSamples) % L);
}

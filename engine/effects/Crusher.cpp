// The bit crusher: sample-and-hold at a lower rate with quantisation to fewer levels.
// Built for AVX2 processors too, with the same samples (see engine/TargetClones.h).
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/effects/ChainEffects.h"
#include <cmath>

void prepareCrusher (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    const float rate = (float) c.sampleRate;
    c.crushLevels = std::pow (2.0f, clampSetting (p.crushBits.load(), 1.0f, 16.0f) - 1.0f);
    c.crushHold = std::max (1.0f, rate / clampSetting (p.crushRate.load(), 200.0f, rate));
    c.crushMix = clampSetting (p.crushMix.load(), 0.0f, 1.0f);
}

SORVELIN_TARGET_CLONES
void processCrusher (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    const float levels = c.crushLevels, mix = c.crushMix, hold = c.crushHold;
    float counter = c.crushCounter, heldL = c.crushHeld[0], heldR = c.crushHeld[1];

    for (int i = 0; i < numSamples; ++i)
    {
        counter -= 1.0f;
        if (counter <= 0.0f)
        {
            counter += hold;
            heldL = std::round (clampSetting (left[i], -1.0f, 1.0f) * levels) / levels;
            heldR = std::round (clampSetting (right[i], -1.0f, 1.0f) * levels) / levels;
        }
        left[i] += (heldL - left[i]) * mix;
        right[i] += (heldR - right[i]) * mix;
    }

    c.crushCounter = counter;
    c.crushHeld[0] = heldL;
    c.crushHeld[1] = heldR;
}

// The three-band EQ: a low shelf, a peak and a high shelf per channel. Its sections are
// recomputed only in a block where one of its seven settings changed.
// Built for AVX2 processors too, with the same samples (see engine/TargetClones.h).
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/effects/ChainEffects.h"
#include "engine/effects/FilterDesign.h"
#include "engine/effects/StereoBiquad.h"

void prepareEq (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    const float now[7] = { p.eqLow.load(), p.eqMid.load(), p.eqMidFreq.load(), p.eqHigh.load(),
                           p.eqLowFreq.load(), p.eqHighFreq.load(), p.eqMidQ.load() };

    bool changed = false;
    for (int i = 0; i < 7; ++i)
        changed |= now[i] != c.eqCache[i];
    if (! changed)
        return;

    for (int i = 0; i < 7; ++i)
        c.eqCache[i] = now[i];

    const double rate = c.sampleRate;
    makeLowShelf (c.eqFilters[0], rate, clampSetting (now[4], 20.0f, 2000.0f), now[0]);
    makePeakFilter (c.eqFilters[2], rate, now[2], clampSetting (now[6], 0.1f, 12.0f), now[1]);
    makeHighShelf (c.eqFilters[4], rate, clampSetting (now[5], 1000.0f, 18000.0f), now[3]);

    for (int i = 0; i < 6; i += 2)
        c.eqFilters[i + 1].copyCoefficientsFrom (c.eqFilters[i]);
}

SORVELIN_TARGET_CLONES
void processEq (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    // Both channels side by side: each step filters the left and the right sample at once.
    StereoBiquad low (c.eqFilters[0], c.eqFilters[1]);
    StereoBiquad mid (c.eqFilters[2], c.eqFilters[3]);
    StereoBiquad high (c.eqFilters[4], c.eqFilters[5]);

    for (int i = 0; i < numSamples; ++i)
    {
        const StereoFloat y = high.process (mid.process (low.process (stereo (left[i], right[i]))));
        left[i] = y[0];
        right[i] = y[1];
    }

    low.storeStates (c.eqFilters[0], c.eqFilters[1]);
    mid.storeStates (c.eqFilters[2], c.eqFilters[3]);
    high.storeStates (c.eqFilters[4], c.eqFilters[5]);
}

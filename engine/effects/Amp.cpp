// The amp: an asymmetric saturating preamp, bass and treble shelves and a fixed
// speaker-cabinet band. It replaces the signal (no mix).
// Built for AVX2 processors too, with the same samples (see engine/TargetClones.h).
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/effects/ChainEffects.h"
#include "engine/effects/FilterDesign.h"
#include "engine/effects/StereoBiquad.h"
#include <algorithm>
#include <cmath>

void makeAmpCabinet (EffectChain& c) noexcept
{
    const double rate = c.sampleRate;
    makeHighPass (c.ampFilters[4], rate, std::min (0.49 * rate, 90.0), 0.7);
    makeLowPass (c.ampFilters[6], rate, std::min (0.49 * rate, 4500.0), 0.9);
    c.ampFilters[5].copyCoefficientsFrom (c.ampFilters[4]);
    c.ampFilters[7].copyCoefficientsFrom (c.ampFilters[6]);
}

void prepareAmp (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    c.ampGain = decibelsToGain (p.ampGain.load());
    c.ampLevel = decibelsToGain (p.ampLevel.load());

    const float bass = p.ampBass.load(), treble = p.ampTreble.load();
    if (bass != c.ampToneCache[0] || treble != c.ampToneCache[1])
    {
        c.ampToneCache[0] = bass;
        c.ampToneCache[1] = treble;
        makeLowShelf (c.ampFilters[0], c.sampleRate, 200.0, bass);
        makeHighShelf (c.ampFilters[2], c.sampleRate, 3000.0, treble);
        c.ampFilters[1].copyCoefficientsFrom (c.ampFilters[0]);
        c.ampFilters[3].copyCoefficientsFrom (c.ampFilters[2]);
    }
}

SORVELIN_TARGET_CLONES
void processAmp (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    const float gain = c.ampGain, level = c.ampLevel;
    const float biasTanh = std::tanh (0.15f);

    // Both channels side by side: each step shapes and filters the left and the right
    // sample at once.
    StereoBiquad bass (c.ampFilters[0], c.ampFilters[1]);
    StereoBiquad treble (c.ampFilters[2], c.ampFilters[3]);
    StereoBiquad highPass (c.ampFilters[4], c.ampFilters[5]);
    StereoBiquad lowPass (c.ampFilters[6], c.ampFilters[7]);

    // In stretches of the block: first the preamp's shape of every sample, which depends
    // on the input alone (so it runs four samples of a channel at once), then the
    // filters, which run from sample to sample.
    constexpr int stretch = 64;
    float shaped[2][stretch];

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = std::min (stretch, numSamples - start);
        const auto shape = [gain, biasTanh] (StereoFloat x) { return tanhStereo (x * gain + 0.15f) - biasTanh; };
        mapFourAtATime (left + start, shaped[0], count, shape);
        mapFourAtATime (right + start, shaped[1], count, shape);

        for (int j = 0; j < count; ++j)
        {
            const StereoFloat v = stereo (shaped[0][j], shaped[1][j]);
            const StereoFloat y = lowPass.process (highPass.process (treble.process (bass.process (v)))) * level;
            left[start + j] = y[0];
            right[start + j] = y[1];
        }
    }

    bass.storeStates (c.ampFilters[0], c.ampFilters[1]);
    treble.storeStates (c.ampFilters[2], c.ampFilters[3]);
    highPass.storeStates (c.ampFilters[4], c.ampFilters[5]);
    lowPass.storeStates (c.ampFilters[6], c.ampFilters[7]);
}

// The amp: an asymmetric saturating preamp, bass and treble shelves and a fixed
// speaker-cabinet band. It replaces the signal (no mix).
// Built for AVX2 processors too, with the same samples (see engine/TargetClones.h).
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/effects/ChainEffects.h"
#include "engine/effects/Avx2Loops.h"
#include "engine/effects/FilterDesign.h"
#include "engine/effects/StereoBiquadChain.h"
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
    c.ampGain = c.cached.ampGain (p.ampGain.load(), decibelsToGain);
    c.ampLevel = c.cached.ampLevel (p.ampLevel.load(), decibelsToGain);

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

namespace
{
// The preamp's asymmetric saturation, lane by lane.
struct PreampShape
{
    float gain, biasTanh;

    template <typename Lanes>
    __attribute__ ((always_inline)) Lanes operator() (Lanes x) const noexcept
    {
        return tanhLanes (x * gain + 0.15f) - biasTanh;
    }
};

void shapeChannels (const PreampShape& shape, float* left, float* right, int numSamples) noexcept
{
    mapLanes<StereoFloat> (left, left, numSamples, shape);
    mapLanes<StereoFloat> (right, right, numSamples, shape);
}

// The same steps eight samples at a time (see Avx2Loops.h).
__attribute__ ((target ("avx2"))) void shapeChannelsAvx2 (const PreampShape& shape, float* left, float* right, int numSamples) noexcept
{
    mapLanes<EightFloats> (left, left, numSamples, shape);
    mapLanes<EightFloats> (right, right, numSamples, shape);
}
} // namespace

SORVELIN_TARGET_CLONES
void processAmp (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    const float gain = c.ampGain, level = c.ampLevel;
    const float biasTanh = std::tanh (0.15f);

    // First the preamp's shape of every sample, which depends on the input alone (so it
    // runs four samples of a channel at once), then the four filters, which run from
    // sample to sample: both channels side by side and two sections to a vector step.
    const PreampShape shape { gain, biasTanh };
    if (useAvx2Loops)
        shapeChannelsAvx2 (shape, left, right, numSamples);
    else
        shapeChannels (shape, left, right, numSamples);

    stereochain::run<4> (c.ampFilters, left, right, left, right, numSamples, [level] (StereoFloat y) { return y * level; });
}

// The reverb: the framework's stereo reverb with its parameters set every block.
#include "engine/effects/ChainEffects.h"
#include "engine/effects/ChainRest.h"

void prepareReverb (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    juce::Reverb::Parameters r;
    const float mix = clampSetting (p.reverbMix.load(), 0.0f, 1.0f);
    r.roomSize = clampSetting (p.reverbSize.load(), 0.0f, 1.0f);
    r.damping = clampSetting (p.reverbDamp.load(), 0.0f, 1.0f);
    r.wetLevel = mix;
    r.dryLevel = 1.0f - mix;
    r.width = clampSetting (p.reverbWidth.load(), 0.0f, 1.0f);
    r.freezeMode = 0.0f;
    c.reverb.setParameters (r);
}

void processReverb (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    const bool silentIn = samplesAreZero (left, numSamples) && samplesAreZero (right, numSamples);
    c.reverb.processStereo (left, right, numSamples);

    // Looking through its buffers costs about a tenth of a block of it, so only a block
    // silent in and out looks, and then one in eight.
    if (! silentIn || ! samplesAreZero (left, numSamples) || ! samplesAreZero (right, numSamples))
    {
        c.reverbSilent = false;
        c.reverbLookWait = 0;
    }
    else if (--c.reverbLookWait <= 0)
    {
        c.reverbLookWait = 8;
        c.reverbSilent = reverbIsSilent (c.reverb);
    }
}

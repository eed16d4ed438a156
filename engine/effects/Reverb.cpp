// The reverb: the framework's stereo reverb with its parameters set every block.
#include "engine/effects/ChainEffects.h"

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
    c.reverb.processStereo (left, right, numSamples);
}

/*
 * Wires a new layer's synthesiser and chain to its own members, then fills in the default wave
 * frames.
 */
#include "engine/mix/Layer.h"

Layer::Layer (const KeyFrequencyTable& keyFrequencies)
    : synth (frames, sample, keyFrequencies, *this, &pitchBend, &modWheel),
      chain (effects)
{
    makeDefaultWaveFrames (frames);
}

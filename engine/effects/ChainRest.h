#pragma once
#include "engine/effects/EffectChain.h"
#include <cstdint>
#include <cstring>

// A chain at rest: when its input is silent and every effect that is on holds nothing
// (its lines, filters and feedback all exactly 0), rendering the block would give silence
// and leave the chain as it was, but for what runs by itself (an oscillator's phase, a
// line's write position). Such a block renders no sample: those are moved on as the
// samples would have moved them, so the chain sounds the same, bit for bit, from the
// next block on. Only the reverb, the delay and the modulation (the sends' own effects)
// can rest; a chain with any other effect on always renders. Silence here means +0 in
// every sample: a -0 could come out of the chain as a sample of its own.

// The bits of all n samples under `mask`, gathered without stopping early so that the
// loop runs on vectors. audio thread (or a worker)
inline uint32_t sampleBitsUnder (const float* s, int n, uint32_t mask) noexcept
{
    uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
    {
        uint32_t b;
        std::memcpy (&b, s + i, sizeof b);
        bits |= b & mask;
    }
    return bits;
}

// Whether all n samples are +0. audio thread (or a worker)
inline bool samplesAreZero (const float* s, int n) noexcept { return sampleBitsUnder (s, n, 0xffffffffu) == 0; }

// Whether all n samples are 0 or -0: every bit but the sign's. audio thread (or a worker)
inline bool samplesAreSilent (const float* s, int n) noexcept { return sampleBitsUnder (s, n, 0x7fffffffu) == 0; }

// Whether `count` pairs of a circular line of `length` pairs (left and right side by
// side) from pair `from` are all +0. audio thread (or a worker)
inline bool linePairsAreZero (const float* line, int from, int count, int length) noexcept
{
    if (count >= length)
        return samplesAreZero (line, 2 * length);
    const int first = count < length - from ? count : length - from;
    return samplesAreZero (line + 2 * from, 2 * first) && samplesAreZero (line, 2 * (count - first));
}

// Whether the chain may skip this block (its settings read for the block already): the
// input is silent, the sidechain plays no part and the effects on are all at rest.
// audio thread (or a worker)
bool chainCanRest (const EffectChain& chain, const float* left, const float* right, int numSamples) noexcept;

// Moves on what the block would have moved in a chain at rest. audio thread (or a worker)
void restChain (EffectChain& chain, int numSamples) noexcept;

// Whether the framework's reverb holds nothing: every comb and all-pass buffer and each
// comb's damping state exactly +0; and whether any of its smoothed settings still glides.
// They read the framework's private members (it has no way of telling). Its rounding
// holds a comb that has once rung at a few billionths for good, so only a reverb that
// has heard nothing since it was last cleared ever rests. audio thread (or a worker)
bool reverbIsSilent (const juce::Reverb& reverb) noexcept;
bool reverbIsGliding (const juce::Reverb& reverb) noexcept;

// Moves the reverb's buffer positions on by n samples, as n samples of silence would.
// audio thread (or a worker)
void restReverb (juce::Reverb& reverb, int numSamples) noexcept;

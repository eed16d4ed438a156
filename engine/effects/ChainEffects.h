#pragma once
#include "engine/effects/EffectChain.h"

// The steps of the eleven effects inside an effect chain: what each derives from the
// settings once per block (prepare...) and what it does to a block in place (process...).
// All run on the rendering thread, never allocate and never lock.

void prepareEq (EffectChain&) noexcept;
void processEq (EffectChain&, float* left, float* right, int numSamples) noexcept;

void prepareWah (EffectChain&) noexcept;
void processWah (EffectChain&, float* left, float* right, int numSamples) noexcept;

void prepareDistortion (EffectChain&) noexcept;
void processDistortion (EffectChain&, float* left, float* right, int numSamples) noexcept;

void prepareCrusher (EffectChain&) noexcept;
void processCrusher (EffectChain&, float* left, float* right, int numSamples) noexcept;

void makeAmpCabinet (EffectChain&) noexcept;
void prepareAmp (EffectChain&) noexcept;
void processAmp (EffectChain&, float* left, float* right, int numSamples) noexcept;

void prepareCompressor (EffectChain&) noexcept;
void processCompressor (EffectChain&, float* left, float* right, int numSamples,
                        const float* sidechainLeft, const float* sidechainRight) noexcept;

void prepareModulation (EffectChain&) noexcept;
void processModulation (EffectChain&, float* left, float* right, int numSamples) noexcept;

void prepareDelay (EffectChain&) noexcept;
void processDelay (EffectChain&, float* left, float* right, int numSamples) noexcept;

void prepareReverb (EffectChain&) noexcept;
void processReverb (EffectChain&, float* left, float* right, int numSamples) noexcept;

void prepareLimiter (EffectChain&) noexcept;
void processLimiter (EffectChain&, float* left, float* right, int numSamples) noexcept;

void prepareSpoolParams (EffectChain&) noexcept;

// Limits v to lo ... hi; a value that is not a number becomes lo.
inline float clampSetting (float v, float lo, float hi) noexcept { return ! (v >= lo) ? lo : (v > hi ? hi : v); }

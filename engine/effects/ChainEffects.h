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
// Whether the line (or the phaser's stages) holds nothing, and a silent block's steps of
// the oscillator and the line (see ChainRest.h).
bool modulationIsSilent (const EffectChain&) noexcept;
void restModulation (EffectChain&, int numSamples) noexcept;

void prepareDelay (EffectChain&) noexcept;
void processDelay (EffectChain&, float* left, float* right, int numSamples) noexcept;
// Whether the line and its damping hold nothing and the time has stopped gliding, and a
// silent block's step of the line (see ChainRest.h).
bool delayIsSilent (const EffectChain&) noexcept;
void restDelay (EffectChain&, int numSamples) noexcept;

void prepareReverb (EffectChain&) noexcept;
// Also finds out, every few blocks that are silent in and out, whether the reverb now
// holds nothing (reverbSilent).
void processReverb (EffectChain&, float* left, float* right, int numSamples) noexcept;

void prepareLimiter (EffectChain&) noexcept;
void processLimiter (EffectChain&, float* left, float* right, int numSamples) noexcept;

void prepareSpoolParams (EffectChain&) noexcept;

// Limits v to lo ... hi; a value that is not a number becomes lo.
inline float clampSetting (float v, float lo, float hi) noexcept { return ! (v >= lo) ? lo : (v > hi ? hi : v); }

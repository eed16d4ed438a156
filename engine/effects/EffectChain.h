#pragma once
#include "engine/spool/Spool.h"
#include "engine/spool/SpoolParams.h"
#include "engine/effects/Biquad.h"
#include "engine/effects/SettingCache.h"
#include "model/EffectParams.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

// The effect kinds, in their usual play order.
enum EffectKind
{
    effectEq = 0,
    effectWah,
    effectDistortion,
    effectCrusher,
    effectAmp,
    effectCompressor,
    effectModulation,
    effectDelay,
    effectSpool,
    effectReverb,
    effectLimiter,
    numEffectKinds
};

// The display name of an effect kind; "" for a number that names none.
const char* effectName (int kind) noexcept;

// The processing state of one chain of eleven effects, working in place on a stereo
// block. Its settings live in an EffectParams record that the chain reads once at the
// start of every block and never writes. Every layer owns one, and so does each bus.
struct EffectChain
{
    explicit EffectChain (EffectParams& settings);
    ~EffectChain();

    EffectChain (const EffectChain&) = delete;
    EffectChain& operator= (const EffectChain&) = delete;

    // Builds the Spool's tapes when the chain's Spool is switched on (message thread, or
    // whichever thread prepares the engine).
    void ensureSpoolTape();

    Spool& getSpool() noexcept { return spool; }

    Spool spool;
    EffectParams* params;
    double sampleRate = 48000.0;

    bool eqOn = false, wahOn = false, distOn = false, ampOn = false, compOn = false, delayOn = false,
         reverbOn = false, spoolOn = false, modOn = false, crushOn = false, limitOn = false;

    // Modulation
    std::vector<float> modLine; // left and right side by side, one pair a sample
    int modLength = 0;          // in samples (pairs)
    int modWriteIndex = 0;
    int modType = 0;
    double modPhase = 0.0;
    float modRate = 0.8f, modDepth = 0.5f, modFeedback = 0.3f, modMix = 0.5f;
    float phaserStages[2][6] = {};
    float phaserFeedback[2] = {};

    // Crusher
    float crushHold = 1.0f, crushLevels = 128.0f, crushMix = 1.0f, crushCounter = 0.0f;
    float crushHeld[2] = {};

    // Limiter
    float limitInputGain = 1.0f, limitCeiling = 1.0f, limitReleaseCoef = 0.0f, limitEnvelope = 0.0f;

    SpoolParams spoolParams;
    int order[numEffectKinds] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };

    // EQ: low shelf L/R, peak L/R, high shelf L/R.
    Biquad eqFilters[6];
    float eqCache[7] = { 1e9f, 1e9f, 1e9f, 1e9f, 1e9f, 1e9f, 1e9f };

    // Wah
    double wahPhase = 0.0;
    float wahRate = 2.0f, wahDepth = 0.8f, wahDamping = 0.2f, wahMix = 1.0f;
    float wahState[2][2] = {};

    // Distortion
    int distType = 0;
    float distGain = 1.0f, distNorm = 1.0f, distMix = 1.0f, distToneCoef = 0.0f;
    float distToneState[2] = {};

    // Amp: bass L/R, treble L/R, cabinet high-pass L/R, cabinet low-pass L/R.
    float ampGain = 1.0f, ampLevel = 1.0f;
    Biquad ampFilters[8];
    float ampToneCache[2] = { 1e9f, 1e9f };

    // Compressor
    float compThreshold = -18.0f, compRatioFactor = 0.75f, compAttackCoef = 0.0f, compReleaseCoef = 0.0f,
          compMakeup = 0.0f, compEnvelope = 0.0f;

    // Delay
    std::vector<float> delayLine; // left and right side by side, one pair a sample
    int delayLength = 0;          // in samples (pairs)
    int delayWriteIndex = 0;
    float delaySmoothed = 1.0f, delayTarget = 1.0f, delayFeedback = 0.35f, delayMix = 0.3f;
    float delayDampState[2] = {};

    float delayGlide = 0.0f, delayDampCoef = 0.0f; // from the sample rate

    EffectSettingCaches cached;

    juce::Reverb reverb;

    // Resting on silence (engine/effects/ChainRest.h). Whether the reverb held nothing
    // after its last block (looked at every few silent blocks), and how many of the
    // delay's and the modulation's last writes into their lines were silent.
    bool reverbSilent = true;
    int reverbLookWait = 0;
    int delayQuiet = 0, modQuiet = 0;
    // Tests switch resting off to compare with the full render, and count the rests.
    bool mayRest = true;
    juce::int64 restedBlocks = 0;
};

// Sample-rate setup: sizes the lines, prepares the reverb and the Spool, computes the
// fixed sections and clears the chain. Runs only while no block of the chain renders.
void allocateEffectChain (EffectChain& chain, double sampleRate);

// Silences the chain's memory (filter states, lines, envelopes, reverb); the Spool is
// left alone. Rendering thread, between blocks.
void resetEffectChain (EffectChain& chain) noexcept;

// Reads the settings for one block: switches, order and every effect's values.
// Called by renderEffectChain first thing in every call (audio thread).
void prepareEffectChain (EffectChain& chain) noexcept;

// Runs one stereo block through the effects in place (audio thread). The sidechain
// pointers may be null; a given left sidechain feeds the compressor's detector, and a
// null right sidechain falls back to the left one.
void renderEffectChain (EffectChain& chain, float* left, float* right, int numSamples,
                        const float* sidechainLeft, const float* sidechainRight) noexcept;

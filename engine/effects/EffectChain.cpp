/*
 * Runs a stereo block in place through a reorderable series of effects and guards the result.
 * Allocation sizes the lines from the sample rate and then resets the state, so it has to come
 * before the first block. For a block, the settings are copied from the shared record into plain
 * fields, which the effects then read, so one block works with one set of values. A silent chain
 * may skip the effects altogether. Otherwise the buffers pass from effect to effect in the chosen
 * order, and a final check replaces a runaway result with silence and clears the state behind it.
 */
#include "engine/effects/EffectChain.h"
#include "engine/effects/ChainEffects.h"
#include "engine/effects/ChainRest.h"
#include "engine/effects/StereoMath.h"
#include <algorithm>
#include <cmath>

namespace
{
// A block whose output reaches this magnitude (or is not a number) has blown up: no
// setting in range takes a sound anywhere near it.
constexpr float blownUpLevel = 1.0e5f;

bool blockBlewUp (const float* left, const float* right, int numSamples) noexcept
{
    // The comparison is false for NaN as well as for a blast. Four samples of each channel
    // at a time, the lanes of the mask staying set while every sample is fine.
    const StereoMask magnitude = { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
    StereoMask fine = { -1, -1, -1, -1 };
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        // Clearing the sign bit of the raw integer lanes gives the absolute value. The comparison
        // then yields -1 in a lane that is below the level and 0 in one that is not, so a lane
        // once cleared in fine stays cleared.
        StereoMask l, r;
        std::memcpy (&l, left + i, sizeof (l));
        std::memcpy (&r, right + i, sizeof (r));
        fine &= ((StereoFloat) (l & magnitude) < blownUpLevel) & ((StereoFloat) (r & magnitude) < blownUpLevel);
    }
    bool bad = (fine[0] & fine[1] & fine[2] & fine[3]) == 0;
    // The last samples that do not fill a group of four: with 10 samples, the loop above takes 0
    // to 7 and this one 8 and 9. The negated comparison counts NaN as bad.
    for (; i < numSamples; ++i)
        bad |= ! (std::abs (left[i]) < blownUpLevel) | ! (std::abs (right[i]) < blownUpLevel);
    return bad;
}
} // namespace

const char* effectName (int kind) noexcept
{
    // Indexed by kind, so the names must stay in the order of the EffectKind enum.
    static const char* const names[] = { "EQ", "Wah", "Distortion", "Crusher", "Amp", "Compressor",
                                         "Modulation", "Delay", "Spool", "Reverb", "Limiter" };
    return (kind >= 0 && kind < numEffectKinds) ? names[kind] : "";
}

// Keeps a pointer to the settings, so the record must outlive the chain. The lines stay empty
// until allocateEffectChain sizes them.
EffectChain::EffectChain (EffectParams& settings) : params (&settings) {}

EffectChain::~EffectChain() = default;

void EffectChain::ensureSpoolTape()
{
    // Does nothing while the Spool is off, so it has to be called again once the Spool is switched
    // on.
    if (params->spoolOn.load() != 0)
        spool.ensureTape();
}

void allocateEffectChain (EffectChain& c, double rate)
{
    c.sampleRate = rate;
    c.cached = {};
    // The share of the remaining distance covered per sample for a 50 ms time constant: at 48000
    // Hz, 1 - exp(-1/2400), about 0.000417.
    c.delayGlide = (float) (1.0 - std::exp (-1.0 / (0.05 * rate)));
    // The cutoff is held below half the sample rate: 5000 Hz at 48000, but 3920 Hz at a rate of
    // 8000.
    c.delayDampCoef = (float) std::exp (-6.283185307179586 * std::min (0.49 * rate, 5000.0) / rate);

    // Room for 2.1 seconds plus four spare pairs: at 48000 Hz, 100804 pairs, or 201608 floats. The
    // longest delay is kept three samples short of this length.
    const auto delayLength = (size_t) std::ceil (2.1 * rate) + 4;
    const auto modLength = (size_t) std::ceil (0.06 * rate) + 4;
    c.delayLine.assign (2 * delayLength, 0.0f);
    c.delayLength = (int) delayLength;
    c.modLine.assign (2 * modLength, 0.0f);
    c.modLength = (int) modLength;

    c.reverb.setSampleRate (rate);
    c.spool.prepare (rate);
    c.ensureSpoolTape();
    makeAmpCabinet (c);

    // The EQ recomputes its filters only when a setting differs from the cache. A new sample rate
    // needs new coefficients even with unchanged settings, so the cache gets a value that no real
    // setting matches.
    std::fill (std::begin (c.eqCache), std::end (c.eqCache), 1e9f);
    std::fill (std::begin (c.ampToneCache), std::end (c.ampToneCache), 1e9f);

    // Comes last because the reset derives the delay target from the new sample rate and line
    // length.
    resetEffectChain (c);
}

void resetEffectChain (EffectChain& c) noexcept
{
    for (auto& f : c.eqFilters)
        f.clearState();
    for (auto& f : c.ampFilters)
        f.clearState();

    c.distToneState[0] = c.distToneState[1] = 0.0f;
    for (auto& ch : c.wahState)
        ch[0] = ch[1] = 0.0f;
    c.wahPhase = 0.0;
    c.compEnvelope = 0.0f;

    std::fill (c.delayLine.begin(), c.delayLine.end(), 0.0f);
    std::fill (c.modLine.begin(), c.modLine.end(), 0.0f);

    for (auto& ch : c.phaserStages)
        std::fill (std::begin (ch), std::end (ch), 0.0f);
    c.phaserFeedback[0] = c.phaserFeedback[1] = 0.0f;

    c.crushHeld[0] = c.crushHeld[1] = 0.0f;
    // With zero here, the crusher's first step takes the counter below zero and picks up a fresh
    // sample at once instead of playing the held silence.
    c.crushCounter = 0.0f;
    c.limitEnvelope = 0.0f;
    c.delayDampState[0] = c.delayDampState[1] = 0.0f;
    c.modWriteIndex = 0;
    c.delayWriteIndex = 0;

    const float maxDelay = std::max (1.0f, (float) c.delayLength - 3.0f);
    const float target = clampSetting (c.params->delayTime.load() * (float) c.sampleRate, 1.0f, maxDelay);
    // Starting on the target means that no glide is heard after a reset. A time of 0.25 s at 48000
    // Hz gives 12000 samples, and 3 s is cut to 100801.
    c.delaySmoothed = c.delayTarget = target;

    c.reverb.reset();
    // The line has just been zeroed, so its whole length counts as silent writes and the delay
    // need not run through it before the chain can rest.
    c.delayQuiet = c.delayLength;
    c.modQuiet = c.modLength;
    c.reverbSilent = reverbIsSilent (c.reverb);
    c.reverbLookWait = 0;
}

void prepareEffectChain (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;

    c.eqOn = p.eqOn.load() != 0;
    c.wahOn = p.wahOn.load() != 0;
    c.distOn = p.distOn.load() != 0;
    c.ampOn = p.ampOn.load() != 0;
    c.compOn = p.compOn.load() != 0;
    c.delayOn = p.delayOn.load() != 0;
    c.reverbOn = p.reverbOn.load() != 0;
    c.spoolOn = p.spoolOn.load() != 0;
    // Stays off until the modulation line has been allocated.
    c.modOn = p.modOn.load() != 0 && c.modLength >= 4;
    c.crushOn = p.crushOn.load() != 0;
    c.limitOn = p.limitOn.load() != 0;

    {
        int wanted[numEffectKinds];
        bool seen[numEffectKinds] = {};
        bool valid = true;
        for (int i = 0; i < numEffectKinds; ++i)
        {
            wanted[i] = p.fxOrder[i].load();
            // As an unsigned number, a negative kind becomes huge, so one comparison rejects both
            // ends of the range.
            const auto kind = (unsigned) wanted[i];
            if (kind >= (unsigned) numEffectKinds || seen[kind])
                valid = false;
            else
                seen[kind] = true;
        }
        // With as many slots as kinds, an order without repeats or strangers holds every kind
        // once. One bad entry, such as a second 3, drops the whole order for the default 0 to 10.
        for (int i = 0; i < numEffectKinds; ++i)
            c.order[i] = valid ? wanted[i] : i;
    }

    // What an effect that is off would work out from its settings, only its own block reads:
    // each is worked out again from the settings in the block it is switched on. The
    // reverb's settings go in every block, since its glide towards them is its own state;
    // the Spool's are a copy.
    if (c.modOn)
        prepareModulation (c);
    if (c.crushOn)
        prepareCrusher (c);
    if (c.limitOn)
        prepareLimiter (c);
    prepareSpoolParams (c);
    if (c.eqOn)
        prepareEq (c);
    if (c.wahOn)
        prepareWah (c);
    if (c.distOn)
        prepareDistortion (c);
    if (c.ampOn)
        prepareAmp (c);
    if (c.compOn)
        prepareCompressor (c);
    if (c.delayOn)
        prepareDelay (c);
    prepareReverb (c);
}

void prepareSpoolParams (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    auto& s = c.spoolParams;
    s.mode = p.spoolMode.load();
    s.sync = p.spoolSync.load() != 0;
    s.division = p.spoolDivision.load();
    s.sliceMs = p.spoolSliceMs.load();
    s.chance = p.spoolChance.load();
    s.repeats = p.spoolRepeats.load();
    s.shuffle = p.spoolShuffle.load();
    s.reverse = p.spoolReverse.load();
    s.octave = p.spoolOctave.load();
    s.warp = p.spoolWarp.load();
    s.length = p.spoolLength.load();
    s.speed = p.spoolSpeed.load();
    s.input = p.spoolInput.load();
    s.feedback = p.spoolFeedback.load();
    s.wear = p.spoolWear.load();
    s.drive = p.spoolDrive.load();
    s.wow = p.spoolWow.load();
    s.wowRate = p.spoolWowRate.load();
    s.flutter = p.spoolFlutter.load();
    s.tension = p.spoolTension.load();
    s.damage = p.spoolDamage.load();
    s.splice = p.spoolSplice.load();
    s.hiss = p.spoolHiss.load();
    s.gap = p.spoolGap.load();
    s.width = p.spoolWidth.load();
    s.mix = p.spoolMix.load();
    s.output = p.spoolOutput.load();
    s.hold = p.spoolHold.load() != 0;
}

void renderEffectChain (EffectChain& c, float* left, float* right, int numSamples,
                        const float* sidechainLeft, const float* sidechainRight) noexcept // audio thread
{
    const juce::ScopedNoDenormals noDenormals;
    prepareEffectChain (c);

    // The settings above are taken in even for an empty block.
    if (numSamples < 1)
        return;

    // A chain whose input is silent and whose effects hold nothing stays silent.
    if (chainCanRest (c, left, right, numSamples))
    {
        restChain (c, numSamples);
        return;
    }

    // With every effect off, the input passes through untouched and is not checked for level.
    bool anyOn = false;

    for (int position = 0; position < numEffectKinds; ++position)
    {
        // Each effect overwrites the buffers, so its output is the input of the next one in the
        // order.
        switch (c.order[position])
        {
            case effectEq:          if (c.eqOn)     { processEq (c, left, right, numSamples); anyOn = true; } break;
            case effectWah:         if (c.wahOn)    { processWah (c, left, right, numSamples); anyOn = true; } break;
            case effectDistortion:  if (c.distOn)   { processDistortion (c, left, right, numSamples); anyOn = true; } break;
            case effectCrusher:     if (c.crushOn)  { processCrusher (c, left, right, numSamples); anyOn = true; } break;
            case effectAmp:         if (c.ampOn)    { processAmp (c, left, right, numSamples); anyOn = true; } break;
            case effectCompressor:  if (c.compOn)   { processCompressor (c, left, right, numSamples, sidechainLeft, sidechainRight); anyOn = true; } break;
            case effectModulation:  if (c.modOn)    { processModulation (c, left, right, numSamples); anyOn = true; } break;
            case effectDelay:       if (c.delayOn)  { processDelay (c, left, right, numSamples); anyOn = true; } break;
            case effectSpool:
                if (c.spoolOn)
                {
                    c.spool.process (left, right, numSamples, c.spoolParams,
                                     c.params->spoolClearRequests.load(), c.params->spoolReseedRequests.load());
                    anyOn = true;
                }
                break;
            case effectReverb:      if (c.reverbOn) { processReverb (c, left, right, numSamples); anyOn = true; } break;
            case effectLimiter:     if (c.limitOn)  { processLimiter (c, left, right, numSamples); anyOn = true; } break;
            default: break;
        }
    }

    // A chain that has blown up (a setting that is not a number, a runaway state) sends
    // silence for the block instead of NaN or a blast, and starts again from silence.
    if (anyOn && blockBlewUp (left, right, numSamples))
    {
        std::fill (left, left + numSamples, 0.0f);
        std::fill (right, right + numSamples, 0.0f);
        resetEffectChain (c);
        // The reset leaves the Spool alone, so its tape is cleared separately; otherwise bad
        // samples on it could return in the next block.
        c.spool.clearTape();
    }
}

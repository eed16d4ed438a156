/*
 * Sets up the tape machine, wipes it and frames each audio block around the two mode routines.
 * prepare() fixes the capacity and coefficients, and ensureTape() must follow it before process()
 * does more than pass sound through. process() turns the settings into targets, compares them with
 * the running state and starts a fade where the tape must change; stepTransition() then makes that
 * change at the silent point. reset() leaves loopLength at zero, which tells the next process()
 * call to adopt its settings at once. The overviews are atomics, so a view can read them while
 * sound is rendered.
 */
#include "engine/spool/SpoolMechanicsInline.h"
#include "engine/spool/SpoolMath.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <cmath>

using namespace spoolmath;

Spool::Spool()
{
    // The two overview arrays have no initialisers in the class, so they get their first values
    // here.
    for (auto& v : levelOverview)
        v.store (0.0f);
    for (auto& v : damageOverview)
        v.store (0.0f);
}

Spool::~Spool() = default;

void Spool::prepare (double rate)
{
    const juce::SpinLock::ScopedLockType lock (tapeLock);

    sampleRate = rate > 0.0 ? rate : 48000.0;
    inverseRate = 1.0 / sampleRate;
    // Eight seconds of tape plus 16 samples that no loop uses: at 48000 Hz that is 384016 samples,
    // with a longest loop of capacity - 16 = 384000.
    capacity = (int) std::ceil (8.0 * sampleRate) + 16;

    // The TapeBlock stays the same object and only its vectors change size, so the pointer in
    // `tapes` stays valid and needs no new store.
    if (tapeOwner != nullptr)
    {
        tapeOwner->left.assign ((size_t) capacity, 0.0f);
        tapeOwner->right.assign ((size_t) capacity, 0.0f);
    }

    // After 20 ms or 150 ms a smoothed value has covered about 63% of the way to its target,
    // whatever the sample rate.
    coef20ms = (float) std::exp (-1.0 / (0.02 * sampleRate));
    coef150ms = (float) std::exp (-1.0 / (0.15 * sampleRate));
    const double jitter = std::exp (-twoPi * 12.0 / sampleRate);
    const double drift = std::exp (-twoPi * 0.5 / sampleRate);
    jitterCoef = (float) jitter;
    jitterNorm = noiseNormaliser (jitter);
    driftCoef = (float) drift;
    driftNorm = noiseNormaliser (drift);
    hissCoef = (float) std::exp (-twoPi * 4000.0 / sampleRate);

    reset();
}

void Spool::ensureTape()
{
    if (tapes.load (std::memory_order_acquire) != nullptr)
        return;

    const juce::SpinLock::ScopedLockType lock (tapeLock);

    // Checked again under the lock, because another thread may have built the tapes after the
    // first test. Before prepare() the capacity is zero and nothing is built, so a later call is
    // needed.
    if (tapeOwner == nullptr && capacity > 0)
    {
        auto block = std::make_unique<TapeBlock>();
        block->left.assign ((size_t) capacity, 0.0f);
        block->right.assign ((size_t) capacity, 0.0f);
        tapeOwner = std::move (block);
        // Published last: the release store pairs with the acquire loads, so a thread that sees
        // the pointer also sees both vectors at full size.
        tapes.store (tapeOwner.get(), std::memory_order_release);
    }
}

void Spool::storeLevelOverviewAll (float value) noexcept
{
    for (auto& v : levelOverview)
        v.store (value, std::memory_order_relaxed);
}

// A mode switch passes false, which restarts slicing and the write position but lets the beat
// clock, swoop, read filters and dropout carry on; reset() passes true.
void Spool::resetChopState (bool full) noexcept
{
    writeIndex = 0;
    sliceCountdown = 0.0;
    sliceNumber = -1;
    event = ChopEvent {};
    frozen = false;
    readLag = 0.0;
    lagStarted = false;
    eventFade = 0.0f;

    if (full)
    {
        beatClock = 0.0;
        holdCounter = 0;
        swoopFrom = swoopTo = 0.0f;
        swoopPhase = 1.0f;
        swoopStep = 0.0f;
        for (int c = 0; c < 2; ++c)
            readLp[c] = readHp[c] = readPrevLp[c] = 0.0f;
        dropoutActive = false;
        dropoutPhase = dropoutStep = dropoutDepth = 0.0f;
    }
}

// The smoothed values are not touched here, since the zero loopLength makes process() set them.
// The random source is not restarted either, so each plain reset draws a different damage map.
void Spool::reset() noexcept
{
    loopLength = 0;
    recordPos = playPos = 0.0;
    lastInput[0] = lastInput[1] = 0.0f;
    wowPhase = 0.0;
    flutterA = FlutterGenerator {};
    flutterB = FlutterGenerator {};
    tensionActive = false;
    tensionPhase = tensionStep = tensionDepth = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        wearLp[c] = wearHp[c] = wearPrevLp[c] = 0.0f;
        hissState[c] = 0.0f;
        rfZ1[c] = rfZ2[c] = 0.0f;
    }
    countsSeen = false;
    lastLengthSetting = -1.0f;
    stableSamples = 0;
    transition = 0;
    fadeGain = 1.0f;
    fadeStep = 0.0f;
    overviewBin = -1;
    overviewPeak = 0.0f;
    mode = -1;
    resetChopState (true);

    if (auto* t = tapes.load (std::memory_order_acquire))
    {
        std::fill (t->left.begin(), t->left.end(), 0.0f);
        std::fill (t->right.begin(), t->right.end(), 0.0f);
    }

    storeLevelOverviewAll (0.0f);
    reseedDamage();
}

void Spool::resetToStart() noexcept
{
    // Must come first, because reset() already draws from the random source for the damage map.
    random.restart();
    reset();
}

// ---- damage map ---------------------------------------------------------------------

void Spool::reseedDamage() noexcept
{
    static_assert (1 + 3 * maxDamageSpots <= SpoolDraws::batch);
    // One draw for the count and three for each spot, 73 at most; the assertion keeps that within
    // one batch.
    random.ensure (1 + 3 * maxDamageSpots);
    // Gives 8 to 24 spots: a draw of 0.5 makes 8 + floor(8.5) = 16. The upper limit also keeps the
    // index within damageSpots and the bit masks.
    damageCount = std::min (maxDamageSpots, 8 + (int) std::floor (17.0f * nextUniform()));
    const double span = (double) std::max (1, capacity - 16);

    for (int i = 0; i < damageCount; ++i)
    {
        auto& s = damageSpots[(size_t) i];
        s.position = nextUniform() * span;
        // The full width runs from 1 to 15 ms, so at 48000 Hz the half width lies between 24 and
        // 360 samples.
        s.halfWidth = (float) ((0.014 * nextUniform() + 0.001) * 0.5 * sampleRate);
        s.depth = 0.7f * nextUniform() + 0.3f;
    }

    damageRegionSpots.fill (0u);
    damageRegionLength = std::max (1.0, (double) capacity / damageRegions);
    damageRegionScale = 1.0 / damageRegionLength;
    for (int i = 0; i < damageCount; ++i)
    {
        // One region more on either side, so that the lookup, which multiplies where
        // this divides, finds every spot reaching its position even at a region's edge.
        const auto& s = damageSpots[(size_t) i];
        // At 48000 Hz a region is about 375 samples. A spot at 1000 with half width 100 spans 900
        // to 1100, all in region 2, and is entered in regions 1 to 3.
        const int first = std::clamp ((int) ((s.position - s.halfWidth) / damageRegionLength) - 1, 0, damageRegions - 1);
        const int last = std::clamp ((int) ((s.position + s.halfWidth) / damageRegionLength) + 1, 0, damageRegions - 1);
        for (int r = first; r <= last; ++r)
            damageRegionSpots[(size_t) r] |= 1u << i;
    }

    rebuildDamageOverview();
}

float Spool::damageAt (double position) const noexcept
{
    return damageNear (position);
}

// Must run again whenever loopLength or the spots change, since bins are fractions of the loop.
// Bins are gathered locally first, so a reader never meets one that is only briefly zero.
void Spool::rebuildDamageOverview() noexcept
{
    float bins[overviewBins] = {};

    if (loopLength > 0)
    {
        for (int i = 0; i < damageCount; ++i)
        {
            const auto& s = damageSpots[(size_t) i];
            if (s.position - s.halfWidth >= loopLength)
                continue;

            // With a loop of 51200 samples a bin covers 100, so a spot from 900 to 1100 fills bins
            // 9 to 11. A spot crossing the loop's end is cut off there, and where spots overlap
            // the deepest one shows.
            const int first = std::max (0, (int) std::floor ((s.position - s.halfWidth) * overviewBins / loopLength));
            const int last = std::min (overviewBins - 1, (int) std::floor ((s.position + s.halfWidth) * overviewBins / loopLength));
            for (int b = first; b <= last; ++b)
                bins[b] = std::max (bins[b], s.depth);
        }
    }

    for (int b = 0; b < overviewBins; ++b)
        damageOverview[(size_t) b].store (bins[b], std::memory_order_relaxed);
}

// ---- level overview and tape actions ------------------------------------------------


void Spool::rebuildLevelOverview() noexcept
{
    auto* t = tapes.load (std::memory_order_acquire);

    for (int b = 0; b < overviewBins; ++b)
    {
        float peakLevel = 0.0f;
        if (t != nullptr && loopLength > 0)
        {
            // The 64-bit product avoids overflow with very long loops. Each bin ends where the
            // next begins, so every sample of the loop is counted once.
            const int from = (int) ((int64_t) b * loopLength / overviewBins);
            const int to = (int) ((int64_t) (b + 1) * loopLength / overviewBins);
            for (int i = from; i < to; ++i)
                peakLevel = std::max (peakLevel, std::max (std::abs (t->left[(size_t) i]), std::abs (t->right[(size_t) i])));
        }
        levelOverview[(size_t) b].store (peakLevel, std::memory_order_relaxed);
    }
}

void Spool::clearTape() noexcept
{
    if (auto* t = tapes.load (std::memory_order_acquire))
    {
        std::fill (t->left.begin(), t->left.end(), 0.0f);
        std::fill (t->right.begin(), t->right.end(), 0.0f);
    }

    // The wear filters are emptied along with the tape, so that no remnant of the old sound
    // carries over. Heads and loop length stay as they are.
    for (int c = 0; c < 2; ++c)
        wearLp[c] = wearHp[c] = wearPrevLp[c] = 0.0f;
    overviewBin = -1;
    overviewPeak = 0.0f;
    storeLevelOverviewAll (0.0f);
}

// Advances the fade by one sample. A negative fadeStep leads down to silence, where the pending
// change is made: 1 sets a new loop length, 2 wipes the tape, 3 switches the mode. The gain then
// rises again over 5 ms, and a fadeStep of zero means that no fade is running.
void Spool::stepTransition() noexcept
{
    if (fadeStep == 0.0f)
        return;

    fadeGain += fadeStep;

    if (fadeGain <= 0.0f)
    {
        fadeGain = 0.0f;

        if (transition == 1)
        {
            const int newLength = pendingLength;
            if (auto* t = tapes.load (std::memory_order_acquire); t != nullptr && newLength > loopLength)
            {
                // Tape past the old loop end may still hold sound from an earlier, longer loop.
                // Shortening from 48000 to 24000 leaves the second half in place, and lengthening
                // again would play it if it were not cleared here.
                std::fill (t->left.begin() + loopLength, t->left.begin() + newLength, 0.0f);
                std::fill (t->right.begin() + loopLength, t->right.begin() + newLength, 0.0f);
            }
            loopLength = newLength;
            recordPos = wrap (recordPos, loopLength);
            playPos = wrap (playPos, loopLength);
            overviewBin = -1;
            rebuildLevelOverview();
            rebuildDamageOverview();
        }
        else if (transition == 2)
        {
            clearTape();
        }
        else if (transition == 3)
        {
            // The wipe has already zeroed the level overview, so only the damage overview has to
            // follow the new loop length. Chop mode uses the whole tape, tape-loop mode the length
            // set.
            clearTape();
            mode = pendingMode;
            loopLength = mode == 1 ? targetLength : capacity - 16;
            recordPos = playPos = 0.0;
            resetChopState (false);
            rebuildDamageOverview();
        }

        transition = 0;
        fadeStep = (float) (1.0 / (0.005 * sampleRate));
    }
    else if (fadeGain >= 1.0f)
    {
        fadeGain = 1.0f;
        fadeStep = 0.0f;
    }
}

// ---- the block frame ----------------------------------------------------------------

void Spool::process (float* left, float* right, int numSamples, const SpoolParams& p,
                     int clearCount, int reseedCount) noexcept // audio thread
{
    auto* t = tapes.load (std::memory_order_acquire);
    if (t == nullptr || capacity == 0 || numSamples < 1)
        return;

    const juce::ScopedNoDenormals noDenormals;
    const double rate = sampleRate;
    const bool tapeLoop = p.mode == 1;

    {
        const double wanted = rate * (double) p.length;
        // Written as a negated test so that NaN also ends at 64 samples. At 48000 Hz, 2 seconds
        // give 96000 and 10 seconds are held to 384000.
        targetLength = ! (wanted >= 64.0) ? 64 : (int) std::lround (std::min (wanted, (double) (capacity - 16)));
        targetLength = std::max (64, targetLength);
    }

    tSpeed = clampf (p.speed, 0.25f, 2.0f);
    // Anything at or below -59.9 dB, and NaN too, becomes true silence instead of a very small
    // gain.
    tInputGain = ! (p.input > -59.9f) ? 0.0f : std::pow (10.0f, clampf (p.input, -60.0f, 12.0f) / 20.0f);
    tFeedback = clampf (p.feedback, 0.0f, 1.1f);
    tWowDepth = clampf (p.wow, 0.0f, 3.0f) * 0.01f;
    tWowInc = (float) (clampf (p.wowRate, 0.1f, 3.0f) / rate);
    tFlutterDepth = clampf (p.flutter, 0.0f, 0.6f) * 0.01f;
    tTension = clampf (p.tension, 0.0f, 1.0f);
    // Dividing by the sample rate keeps the chance per second the same at every rate: a tension of
    // 0.5 gives half a drag a second, 1 gives two.
    tensionThreshold = 2.0 * tTension * tTension * inverseRate;
    tDamage = clampf (p.damage, 0.0f, 1.0f);
    tSplice = clampf (p.splice, 0.0f, 1.0f);
    tHiss = clampf (p.hiss, 0.0f, 1.0f);
    tGap = clampf (p.gap, 0.05f, 1.0f);
    tWidth = clampf (p.width, 0.0f, 1.0f);
    tMix = clampf (p.mix, 0.0f, 1.0f);
    tOutputGain = std::pow (10.0f, clampf (p.output, -24.0f, 12.0f) / 20.0f);
    tWarp = clampf (p.warp, 0.0f, 1.0f);

    // First block after a reset: values jump straight to their targets, so nothing glides in from
    // old settings and no length or mode fade is needed.
    if (loopLength == 0)
    {
        mode = tapeLoop ? 1 : 0;
        loopLength = tapeLoop ? targetLength : capacity - 16;
        lastLengthSetting = p.length;
        speed.value = tSpeed;
        inputGain.value = tInputGain;
        feedback.value = tFeedback;
        wowDepth.value = tWowDepth;
        flutterDepth.value = tFlutterDepth;
        gap.value = tGap;
        width.value = tWidth;
        mix.value = tMix;
        outputGain.value = tOutputGain;
        damage.value = tDamage;
        splice.value = tSplice;
        hiss.value = tHiss;
        warp.value = tWarp;
        rebuildDamageOverview();
    }

    speed.coefficient = warp.coefficient = coef150ms;
    for (auto* s : { &inputGain, &feedback, &wowDepth, &flutterDepth, &gap, &width, &mix, &outputGain, &damage, &splice, &hiss })
        s->coefficient = coef20ms;

    // Most of the time the settings rest, and so do the smoothed values: then the modes
    // skip their per-sample steps, which would change nothing.
    smoothingAtRest = speed.restsAt (tSpeed) && inputGain.restsAt (tInputGain) && feedback.restsAt (tFeedback)
                      && wowDepth.restsAt (tWowDepth) && flutterDepth.restsAt (tFlutterDepth) && gap.restsAt (tGap)
                      && width.restsAt (tWidth) && mix.restsAt (tMix) && outputGain.restsAt (tOutputGain)
                      && damage.restsAt (tDamage) && splice.restsAt (tSplice) && hiss.restsAt (tHiss) && warp.restsAt (tWarp);

    // The first block only takes note of the counters, so requests made before it are not carried
    // out. Later any difference counts as one request, however many steps the counter took.
    if (! countsSeen)
    {
        seenClear = clearCount;
        seenReseed = reseedCount;
        countsSeen = true;
    }
    else
    {
        if (reseedCount != seenReseed)
        {
            seenReseed = reseedCount;
            reseedDamage();
        }
        if (clearCount != seenClear)
        {
            seenClear = clearCount;
            // This replaces a length or mode change still fading out. That change is not lost: its
            // condition still holds once transition is back at zero, and a later block starts it
            // again.
            transition = 2;
            fadeStep = (float) (-1.0 / (0.01 * rate));
        }
    }

    if (tapeLoop != (mode == 1) && transition == 0)
    {
        transition = 3;
        pendingMode = tapeLoop ? 1 : 0;
        fadeStep = (float) (-1.0 / (0.01 * rate));
    }

    // The cap keeps the sum from overflowing during long rests.
    if (p.length == lastLengthSetting)
        stableSamples = std::min (1 << 30, stableSamples + numSamples);
    else
    {
        stableSamples = 0;
        lastLengthSetting = p.length;
    }

    // A new length waits until the setting has rested for 50 ms, so turning the control does not
    // start one fade after another. At 48000 Hz that is 2400 samples, reached in the fifth
    // unchanged block of 512.
    if (mode == 1 && transition == 0 && loopLength != targetLength && stableSamples >= (int) (0.05 * rate))
    {
        transition = 1;
        pendingLength = targetLength;
        fadeStep = (float) (-1.0 / (0.005 * rate));
    }

    {
        const double w = clampd (p.wear, 0.0, 1.0);
        // The low-pass corner falls from 18000 Hz to 1500 Hz as wear rises, held below 0.45 of the
        // sample rate. The first factor brings the coefficient up from zero over the first
        // twentieth of the range, so wear sets in without a jump.
        wearLowCoef = (float) (std::min (1.0, 20.0 * w) * std::exp (-twoPi * std::min (18000.0 * std::pow (1.0 / 12.0, w), 0.45 * rate) / rate));
        wearHighCoef = (float) std::exp (-twoPi * (20.0 + 180.0 * w) / rate);
    }
    {
        const float d = clampf (p.drive, 0.0f, 1.0f);
        driveAmount = d;
        driveGain = 1.0f + 7.0f * d;
        driveBias = 0.1f * d;
        driveBiasTanh = std::tanh (driveBias);
        // The reciprocal of the slope that tanh (driveGain * x + driveBias) has at x = 0, which
        // keeps quiet sound at its level. Full drive gives 1 / (8 * 0.990), about 0.126; no drive
        // gives 1.
        driveNorm = 1.0f / ((1.0f + 7.0f * d) * (1.0f - driveBiasTanh * driveBiasTanh));
    }

    blownUp = false;

    // The mode is read afresh on each pass because it can change within the block. Both routines
    // must return at least 1, or this loop would not end.
    for (int done = 0; done < numSamples;)
    {
        if (mode == 1)
            done += processTapeLoop (*t, left + done, right + done, numSamples - done, p);
        else
            done += processChop (*t, left + done, right + done, numSamples - done, p);
    }

    // The whole block is silenced, including samples rendered before the flag was raised, and the
    // tape is wiped so that feedback cannot bring the bad values back.
    if (blownUp)
    {
        clearTape();
        std::fill (left, left + numSamples, 0.0f);
        std::fill (right, right + numSamples, 0.0f);
    }
}

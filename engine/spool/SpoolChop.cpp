// Chop mode: the input runs onto the tape without pause and a read head follows close
// behind; at every slice boundary a chop may replay a recent (or older) slice, cut into
// repeats, reversed or an octave away, cross-faded over the normal read. Hold freezes
// the tape so the chops only replay the frozen material.
// Products are never fused into multiply-adds, so the processors with and without FMA
// give the same samples.
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/spool/SpoolMechanicsInline.h"
#include "engine/spool/SpoolMath.h"
#include "engine/playback/SongClock.h"
#include "engine/effects/FastMath.h"
#include <algorithm>
#include <cmath>

using namespace spoolmath;

// One step of the swoop; its value is only worked out when it is wanted (with the warp
// at 0 the swoop still runs, so that its random draws stay where they are).
inline float Spool::warpSpeed (bool wanted) noexcept // audio thread
{
    if (swoopPhase >= 1.0f)
    {
        swoopFrom = swoopTo;
        swoopTo = 2.0f * nextUniform() - 1.0f;
        swoopStep = (float) (1.0 / ((1.2 * nextUniform() + 0.3) * sampleRate));
        swoopPhase = 0.0f;
    }

    if (! wanted)
    {
        swoopPhase += swoopStep;
        return 0.0f;
    }

    const float v = swoopFrom + (swoopTo - swoopFrom) * (1.0f - fastmath::cosCycles (0.5 * swoopPhase)) * 0.5f;
    swoopPhase += swoopStep;
    return v;
}

// threshold is d 3 / rate, the chance of a dropout starting on this sample.
inline float Spool::dropoutGain (float d, double threshold) noexcept // audio thread
{
    if (! dropoutActive && d > 0.0f)
    {
        const float u = nextUniform();
        if (threshold > u)
        {
            dropoutActive = true;
            dropoutPhase = 0.0f;
            dropoutStep = (float) (1.0 / ((0.055 * nextUniform() + 0.005) * sampleRate));
            dropoutDepth = (0.5f * nextUniform() + 0.5f) * d;
        }
    }

    if (! dropoutActive)
        return 1.0f;

    const float g = 1.0f - (1.0f - fastmath::cosCycles (dropoutPhase)) * dropoutDepth * 0.5f;
    dropoutPhase += dropoutStep;
    if (dropoutPhase >= 1.0f)
        dropoutActive = false;
    return g;
}

void Spool::chooseSlice (double S, double W) noexcept // audio thread
{
    if (! frozen)
    {
        if (nextUniform() >= chanceNow)
        {
            event.on = false;
            return;
        }
    }

    event.on = true;
    event.slicesLeft = 1 + (int) std::floor (3.99f * repeatsNow * nextUniform());

    if (nextUniform() < 0.6f * repeatsNow)
        event.divisions = nextUniform() < 0.5f ? 2 : 4;
    else
        event.divisions = 1;

    event.reverse = nextUniform() < reverseNow;

    if (nextUniform() < octaveNow)
        event.octaveRate = nextUniform() < 0.5f ? 2.0 : 0.5;
    else
        event.octaveRate = 1.0;

    event.sourceLength = S / event.divisions * event.octaveRate;

    const int k = std::max (1, (int) (W / S));
    int back = 0;

    if (frozen)
    {
        if (shuffleNow > nextUniform())
            back = (int) (nextUniform() * k);
        else
            back = k - (holdCounter % k) - 1;
        ++holdCounter;
    }
    else if (k > 1 && shuffleNow > nextUniform())
    {
        back = (int) (nextUniform() * (k - 1)) + 1;
    }

    event.sourceStart = (double) (frozen ? frozenIndex : writeIndex) - event.sourceLength - back * S;
    event.position = 0.0;
    event.readOffset = 0.0;
}

// Built for AVX2 processors too (engine/TargetClones.h).
SORVELIN_TARGET_CLONES
int Spool::processChop (TapeBlock& t, float* left, float* right, int numSamples, const SpoolParams& p) noexcept // audio thread
{
    const double rate = sampleRate;

    chanceNow = clampf (p.chance, 0.0f, 1.0f);
    repeatsNow = clampf (p.repeats, 0.0f, 1.0f);
    reverseNow = clampf (p.reverse, 0.0f, 1.0f);
    octaveNow = clampf (p.octave, 0.0f, 1.0f);
    shuffleNow = std::isnan (p.shuffle) ? 0.0f : p.shuffle;

    const double bpm = clampd (songClock.tempo.load (std::memory_order_relaxed), 20.0, 400.0);
    if (songClock.playing.load (std::memory_order_relaxed))
        beatClock = songClock.playheadBeat.load (std::memory_order_relaxed);

    const double beats = spoolDivisionBeats (p.division);
    const double beatsReciprocal = 1.0 / beats;
    const double sliceSeconds = p.sync ? beats * 60.0 / bpm : clampd (p.sliceMs, 20.0, 1000.0) / 1000.0;

    double S = sliceSeconds * rate;
    if (S < 0.01 * rate)
        S = 0.01 * rate;
    else
        S = std::min (S, loopLength / 6.0);

    const double windowWanted = clampd ((double) p.length * rate, 0.0, 1.0e12);
    const double W = S > windowWanted ? S : std::max (S, std::min (loopLength / 2.0, windowWanted));
    const float k3 = (float) std::exp (-1.0 / (0.003 * rate));

    if (p.hold && ! frozen)
    {
        frozen = true;
        frozenIndex = writeIndex;
        holdCounter = 0;
        event.on = false;
        sliceNumber = -1;
    }
    else if (! p.hold && frozen)
    {
        frozen = false;
    }

    const double beatIncrement = bpm / 60.0 / rate;
    const double maxLagLimit = 0.8 * W;
    const double rampLimit = 0.003 * rate;
    const double lagPull = 1.0 / (2.0 * rate); // the read head's pull toward its lag: a 2 s time constant
    // The tapes and the block never overlap the Spool's own state, so the compiler may
    // keep that state in registers across the writes.
    float* const __restrict tapeLeft = t.left.data();
    float* const __restrict tapeRight = t.right.data();
    float* const __restrict outLeft = left;
    float* const __restrict outRight = right;

    int n = 0;
    // Inlined into each build of processChop, so that it is compiled for that processor.
    const auto samples = [&] [[gnu::always_inline]] (auto restingTag, auto everySampleTag) noexcept // audio thread
    {
        constexpr bool resting = decltype (restingTag)::value;
        constexpr bool everySample = decltype (everySampleTag)::value;
        TransportRun run;
        if constexpr (! everySample)
            beginTransportRun (run);
        // While the damage rests, so does the chance of a dropout starting.
        const double restingDropout = damage.value * 3.0 * inverseRate;

        // The read-side wear filters' states, held in registers for the block.
        StereoFloat wearLow = stereo (readLp[0], readLp[1]), wearHigh = stereo (readHp[0], readHp[1]);
        StereoFloat wearPrevious = stereo (readPrevLp[0], readPrevLp[1]);
        // How far the right play head may stray from the left per unit of flutter; a
        // block constant while the width and the flutter depth rest.
        const float restingSpread = width.value * 3.0f * (flutterDepth.value / 0.006f);
        if constexpr (resting)
        {
            hissNow = hiss.value;
            widthNow = width.value;
        }
        // A chop's piece and the reciprocal of its ramp for 1, 2 and 4 divisions (divisions / 2
        // picks them), the same for the whole block.
        double pieces[3], perRamps[3];
        for (int k = 0; k < 3; ++k)
        {
            pieces[k] = S * (k == 0 ? 1.0 : (k == 1 ? 0.5 : 0.25)); // exact: powers of two
            perRamps[k] = 1.0 / std::min (pieces[k] * 0.25, rampLimit);
        }
        // What the resting settings make of every sample alike, worked out once.
        const double restingMaxLag = std::min (maxLagLimit, (double) warp.value * 0.6 * rate);
        const float restingHissLevel = hissNow * 0.0015f;

        // The block goes in stretches of up to `stretch` samples, each in two passes: first
        // what does not depend on the sound (slices, transport, heads, every random draw),
        // then the tape writes, reads and output stages from what the first pass left.
        // Short loops let the processor overlap many samples' work. While a fade is under
        // way the stretches are single samples, since its end may clear the tape.
        constexpr int stretch = 32;
        struct Controls
        {
            double read[stretch], readRight[stretch], event[stretch], eventRight[stretch];
            float normalWeight[stretch], eventWeight[stretch], hissLeft[stretch], hissRight[stretch];
            float drop[stretch], writeGain[stretch], mix[stretch], gain[stretch];
            uint8_t reads[stretch]; // 1: the normal read, 2: the chop event's
        } ahead;

        while (n < numSamples)
        {
            const int L = loopLength;
            const int count = fadeStep != 0.0f ? 1 : std::min (stretch, numSamples - n);
            const int firstWrite = writeIndex;
            static_assert (chopDrawsPerSample * stretch <= SpoolDraws::batch);
            random.ensure (chopDrawsPerSample * count);

            for (int i = 0; i < count; ++i)
            {
                // 1-2: slice boundary and the decision taken there.
                bool boundary = false;
                if (p.sync)
                {
                    // Every division is a power of two of a beat, so its reciprocal is exact.
                    const double q = beatClock * beatsReciprocal;
                    int slice = (int) q;
                    if (! (q > -2.0e9 && q < 2.0e9))
                        slice = (int) std::floor (q);
                    else if ((double) slice > q)
                        --slice; // the floor of a negative value
                    beatClock += beatIncrement;
                    boundary = slice != sliceNumber;
                    sliceNumber = slice;
                }
                else
                {
                    if (sliceCountdown <= 0.0 || sliceNumber < 0)
                    {
                        boundary = true;
                        sliceNumber = 0;
                        sliceCountdown = S;
                    }
                    sliceCountdown -= 1.0;
                }

                if (boundary)
                {
                    if (event.on && --event.slicesLeft > 0)
                    {
                        event.position = 0.0;
                        event.readOffset = 0.0;
                    }
                    else
                    {
                        chooseSlice (S, W);
                    }
                }

                // 3: write (the samples themselves in the second pass).
                if constexpr (! resting)
                    ahead.writeGain[i] = inputGain.next (tInputGain);
                if (! frozen)
                {
                    if (++writeIndex >= L)
                        writeIndex = 0;
                }

                // 4-6: transport and read rate.
                const Transport tr = everySample ? moveTransport<resting>() : stepTransportRun<resting> (run);
                const float wp = resting ? warp.value : warp.next (tWarp);
                const float v = warpSpeed (wp != 0.0f);
                const double r = (wp == 0.0f ? 1.0 : (double) std::exp2 (v * wp)) * (flutterDepth.value * tr.fA + tr.wow + 1.0f) * speed.value * (1.0f - 0.6f * tr.bump);

                // 7
                if constexpr (! resting)
                {
                    hissNow = hiss.next (tHiss);
                    widthNow = width.next (tWidth);
                    mix.next (tMix);
                    outputGain.next (tOutputGain);
                    damage.next (tDamage);
                }

                // 8: read head.
                const double maxLag = resting ? restingMaxLag : std::min (maxLagLimit, (double) wp * 0.6 * rate);
                if (! lagStarted)
                {
                    readLag = maxLag;
                    lagStarted = true;
                }

                double read;
                if (frozen)
                {
                    readLag -= r;
                    if (readLag < 0.0)
                        readLag = wrap (readLag, W);
                    read = frozenIndex - 1.0 - readLag;
                }
                else
                {
                    readLag = clampd (readLag + 1.0 - r - (readLag - maxLag) * lagPull, 0.0, W);
                    read = writeIndex - 1.0 - readLag;
                }
                read = wrap (read, L);

                // 9: the chop event.
                float envelope = 0.0f;
                double eventPos = 0.0;
                if (event.on)
                {
                    eventFade = 1.0f + (eventFade - 1.0f) * k3;
                    const int kind = event.divisions >> 1; // chooseSlice gives 1, 2 or 4
                    const double piece = pieces[kind];
                    if (event.position >= piece)
                    {
                        event.position -= piece;
                        event.readOffset = 0.0;
                    }
                    const double perRamp = perRamps[kind];
                    envelope = (float) std::max (0.0, std::min ({ 1.0, event.position * perRamp, (piece - event.position) * perRamp }));
                    const double o = std::min (event.sourceLength - 1.0, event.readOffset);
                    eventPos = wrap (event.reverse ? event.sourceStart + event.sourceLength - 1.0 - o : event.sourceStart + o, L);
                    event.readOffset += r * event.octaveRate;
                    event.position += 1.0;
                }
                else
                {
                    eventFade *= k3;
                }

                // 10
                viewReadPosition = event.on ? eventPos : read;

                // 11-12
                const float drop = dropoutGain (damage.value, resting ? restingDropout : damage.value * 3.0 * inverseRate);
                float nL, nR;
                hissNoise (nL, nR);
                const double rightOffset = (resting ? restingSpread : widthNow * 3.0f * (flutterDepth.value / 0.006f)) * tr.fB;

                // 13-14: where the heads read and with what weights.
                const bool readNormal = eventFade < 0.9999f;
                ahead.reads[i] = (uint8_t) ((readNormal ? 1 : 0) | (event.on ? 2 : 0));
                ahead.read[i] = read;
                ahead.readRight[i] = rightOffset != 0.0 ? wrap (read + rightOffset, L) : read;
                ahead.normalWeight[i] = 1.0f - eventFade;
                if (event.on)
                {
                    ahead.event[i] = eventPos;
                    ahead.eventRight[i] = rightOffset != 0.0 ? wrap (eventPos + rightOffset, L) : eventPos;
                    ahead.eventWeight[i] = eventFade * envelope;
                }
                const float hissLevel = resting ? restingHissLevel : hissNow * 0.0015f;
                ahead.hissLeft[i] = hissLevel * nL;
                ahead.hissRight[i] = hissLevel * nR;
                ahead.drop[i] = drop;
                if constexpr (! resting)
                {
                    ahead.mix[i] = mix.value;
                    ahead.gain[i] = outputGain.value;
                }
            }

            // The second pass: the tape, left and right side by side, with the drive
            // worked out for two samples at a time (four lanes) between the reads and the
            // wear, whose filters run sample by sample.
            alignas (16) float played[2 * stretch + 2];
            int w = firstWrite;
            for (int i = 0; i < count; ++i)
            {
                const float inL = outLeft[n + i], inR = outRight[n + i];
                if (! frozen)
                {
                    const float g = resting ? inputGain.value : ahead.writeGain[i];
                    tapeLeft[w] = g * inL;
                    tapeRight[w] = g * inR;
                    markOverview (w, g * inL, g * inR);
                    if (++w >= L)
                        w = 0;
                }

                StereoFloat x = stereo (0.0f, 0.0f);
                if (ahead.reads[i] & 1)
                    x = readTapePair (tapeLeft, ahead.read[i], tapeRight, ahead.readRight[i], L) * ahead.normalWeight[i];
                if (ahead.reads[i] & 2)
                    x += readTapePair (tapeLeft, ahead.event[i], tapeRight, ahead.eventRight[i], L) * ahead.eventWeight[i];
                played[2 * i] = x[0];
                played[2 * i + 1] = x[1];
            }

            if (driveAmount > 0.0f)
            {
                played[2 * count] = played[2 * count + 1] = 0.0f; // the pair past an odd count
                for (int i = 0; i < count; i += 2)
                {
                    StereoFloat v;
                    std::memcpy (&v, played + 2 * i, sizeof v);
                    v = (tanhStereo (v * driveGain + driveBias) - driveBiasTanh) * driveNorm;
                    std::memcpy (played + 2 * i, &v, sizeof v);
                }
            }

            for (int i = 0; i < count; ++i)
            {
                StereoFloat x = stereo (played[2 * i], played[2 * i + 1]);
                if (wearLowCoef > 0.0f)
                {
                    wearLow = x + (wearLow - x) * wearLowCoef;
                    wearHigh = (wearLow + wearHigh - wearPrevious) * wearHighCoef;
                    wearPrevious = wearLow;
                    x = wearHigh;
                }
                const StereoFloat wet = (stereo (ahead.hissLeft[i], ahead.hissRight[i]) + x) * ahead.drop[i] * fadeGain;

                // 15
                const float inL = outLeft[n + i], inR = outRight[n + i];
                const float m = resting ? mix.value : ahead.mix[i];
                const StereoFloat in = stereo (inL, inR);
                const StereoFloat out = ((frozen ? in : (1.0f - m) * in) + wet * m) * (resting ? outputGain.value : ahead.gain[i]);
                const float outL = out[0], outR = out[1];
                outLeft[n + i] = outL;
                outRight[n + i] = outR;

                if (! (std::abs (outL) < 1.0e6f) || ! (std::abs (outR) < 1.0e6f))
                    blownUp = true;
            }
            n += count;

            if (fadeStep != 0.0f)
            {
                stepTransition();
                if (mode == 1)
                    break;
            }
        }
        if constexpr (! everySample)
            endTransportRun (run);

        for (int c = 0; c < 2; ++c)
        {
            readLp[c] = wearLow[c];
            readHp[c] = wearHigh[c];
            readPrevLp[c] = wearPrevious[c];
        }
    };

    if (perSampleTransport)
    {
        if (smoothingAtRest)
            samples (std::true_type {}, std::true_type {});
        else
            samples (std::false_type {}, std::true_type {});
    }
    else if (smoothingAtRest)
        samples (std::true_type {}, std::false_type {});
    else
        samples (std::false_type {}, std::false_type {});

    const int L = loopLength;
    viewRecordHead.store ((float) ((frozen ? frozenIndex : writeIndex) / (double) L), std::memory_order_relaxed);
    viewPlayHead.store ((float) (viewReadPosition / L), std::memory_order_relaxed);
    playPos = viewReadPosition;
    viewLoopSeconds.store ((float) (W / rate), std::memory_order_relaxed);
    return n;
}

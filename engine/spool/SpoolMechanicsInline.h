#pragma once
// The Spool's per-sample mechanics, defined here so that both modes can have them
// inlined: the random source, the transport's wow, flutter and tension drag, tape hiss,
// cubic reading of the tape, the level overview, and the damage and splice gain at the
// play head. Included only by the Spool's own source files.
#include "engine/spool/Spool.h"
#include "engine/spool/SpoolMath.h"
#include "engine/effects/FastMath.h"
#include "engine/effects/StereoMath.h"
#include <algorithm>
#include <cmath>
#include <cstring>

// The next random value; its caller's mode has made room for it (random.ensure).
inline float Spool::nextUniform() noexcept
{
    return random.take();
}

// The draws and state of one step of a flutter generator, without its two tones: the
// new phases are left in the generator and the jitter term is returned. audio thread
inline float Spool::flutterStep (FlutterGenerator& g) noexcept
{
    const float b1 = 2.0f * nextUniform() - 1.0f;
    const float b2 = 2.0f * nextUniform() - 1.0f;
    const float b3 = 2.0f * nextUniform() - 1.0f;

    g.drift1 = b1 + (g.drift1 - b1) * driftCoef;
    g.drift2 = b2 + (g.drift2 - b2) * driftCoef;

    g.phase1 += (driftNorm * 1.5 * g.drift1 + 7.3) * inverseRate;
    g.phase2 += (driftNorm * 1.5 * g.drift2 + 11.9) * inverseRate;
    g.phase1 = spoolmath::wrapPhase (g.phase1);
    g.phase2 = spoolmath::wrapPhase (g.phase2);

    g.jitter = b3 + (g.jitter - b3) * jitterCoef;
    return spoolmath::clampf (g.jitter * jitterNorm, -3.0f, 3.0f);
}

// The tension drag; threshold is 2 x^2 / rate for this x. audio thread
inline float Spool::tensionDrag (float x, double threshold) noexcept
{
    if (! tensionActive)
    {
        if (x <= 0.0f)
            return 0.0f;

        const float u = nextUniform();
        if (! (threshold > u))
            return 0.0f;

        tensionActive = true;
        tensionPhase = 0.0f;
        tensionStep = (float) (1.0 / ((0.21 * nextUniform() + 0.04) * sampleRate));
        tensionDepth = (0.6f * nextUniform() + 0.2f) * x;
    }

    const float result = (1.0f - fastmath::cosCycles (tensionPhase)) * tensionDepth * 0.5f;
    tensionPhase += tensionStep;
    if (tensionPhase >= 1.0f)
        tensionActive = false;
    return result;
}

inline void Spool::hissNoise (float& nL, float& nR) noexcept // audio thread
{
    const float rawL = 2.0f * nextUniform() - 1.0f;
    hissState[0] = rawL + (hissState[0] - rawL) * hissCoef;
    const float rawR = 2.0f * nextUniform() - 1.0f;
    hissState[1] = rawR + (hissState[1] - rawR) * hissCoef;

    nL = 0.5f * hissState[0] + 0.5f * rawL;
    nR = nL + (0.5f * hissState[1] + 0.5f * rawR - nL) * widthNow;
}

inline float Spool::readTape (const float* tape, double x) const noexcept // audio thread
{
    const int L = loopLength;
    int i = (int) x;
    if (i >= L)
        i -= L;
    if (i < 0 || i >= L)
        i = 0;

    const float y0 = tape[(size_t) (i == 0 ? L - 1 : i - 1)];
    const float y1 = tape[(size_t) i];
    const float y2 = tape[(size_t) (i + 1 >= L ? i + 1 - L : i + 1)];
    const float y3 = tape[(size_t) (i + 2 >= L ? i + 2 - L : i + 2)];
    const float f = (float) (x - (double) (int64_t) x);

    return y1 + f * (0.5f * (y2 - y0) + f * ((y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) + f * (1.5f * (y1 - y2) + 0.5f * (y3 - y0))));
}

inline float Spool::readTape (const std::vector<float>& tape, double x) const noexcept // audio thread
{
    return readTape (tape.data(), x);
}

// Spool::readTape of the left tape at one position and of the right tape at another, the
// two cubic interpolations side by side (audio thread).
__attribute__ ((always_inline)) inline StereoFloat readTapePair (const float* left, double xL, const float* right, double xR, int L) noexcept
{
    const auto index = [L] (double x) noexcept
    {
        int i = (int) x;
        if (i >= L)
            i -= L;
        return (i < 0 || i >= L) ? 0 : i;
    };
    const int iL = index (xL), iR = index (xR);
    const float fractionL = (float) (xL - (double) (int64_t) xL), fractionR = (float) (xR - (double) (int64_t) xR);

    if (iL >= 1 && iL + 2 < L && iR >= 1 && iR + 2 < L)
    {
        // Away from the seam each head's four neighbours lie side by side: one load each,
        // weighted by the same cubic written as four weights of the fraction.
        StereoFloat a, b;
        std::memcpy (&a, left + iL - 1, sizeof a);
        std::memcpy (&b, right + iR - 1, sizeof b);
        const auto weights = [] (float f) noexcept
        {
            const StereoFloat v = { f, f, f, f };
            return ((StereoFloat { -0.5f, 1.5f, -1.5f, 0.5f } * v + StereoFloat { 1.0f, -2.5f, 2.0f, -0.5f }) * v
                    + StereoFloat { -0.5f, 0.0f, 0.5f, 0.0f }) * v + StereoFloat { 0.0f, 1.0f, 0.0f, 0.0f };
        };
        const StereoFloat t = a * weights (fractionL), u = b * weights (fractionR);
        const StereoFloat pairs = __builtin_shufflevector (t, u, 0, 1, 4, 5) + __builtin_shufflevector (t, u, 2, 3, 6, 7);
        const StereoFloat sums = pairs + __builtin_shufflevector (pairs, pairs, 1, 0, 3, 2);
        return __builtin_shufflevector (sums, StereoFloat {}, 0, 2, 4, 4);
    }

    const int bL = iL == 0 ? L - 1 : iL - 1, bR = iR == 0 ? L - 1 : iR - 1;
    const int aL = iL + 1 >= L ? iL + 1 - L : iL + 1, aR = iR + 1 >= L ? iR + 1 - L : iR + 1;
    const int cL = iL + 2 >= L ? iL + 2 - L : iL + 2, cR = iR + 2 >= L ? iR + 2 - L : iR + 2;

    const StereoFloat y0 = stereo (left[bL], right[bR]);
    const StereoFloat y1 = stereo (left[iL], right[iR]);
    const StereoFloat y2 = stereo (left[aL], right[aR]);
    const StereoFloat y3 = stereo (left[cL], right[cR]);
    const StereoFloat f = stereo (fractionL, fractionR);

    return y1 + f * (0.5f * (y2 - y0) + f * ((y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) + f * (1.5f * (y1 - y2) + 0.5f * (y3 - y0))));
}

template <bool resting>
inline Spool::Transport Spool::moveTransport() noexcept // audio thread
{
    Transport t;
    if constexpr (! resting)
    {
        speed.next (tSpeed);
        wowDepth.next (tWowDepth);
        flutterDepth.next (tFlutterDepth);
    }

    // The wow's sin(4 pi phase + 1.3) and sin(2 pi phase), with the phases in cycles,
    // and the two tones of each flutter generator: six sines, taken four and two at a
    // time, each lane as the scalar sine gives it.
    const StereoFloat wowSines = sinReducedFour (stereo (fastmath::reduceCycles (2.0 * wowPhase + 1.3 / spoolmath::twoPi),
                                                         fastmath::reducePhase (wowPhase)));
    t.wow = (0.25f * wowSines[0] + wowSines[1]) * wowDepth.value;
    wowPhase += tWowInc;
    if (wowPhase >= 1.0)
        wowPhase -= 1.0;

    const float jA = flutterStep (flutterA);
    const float jB = flutterStep (flutterB);
    const StereoFloat tones = sinReducedFour (StereoFloat { fastmath::reducePhase (flutterA.phase1), fastmath::reducePhase (flutterA.phase2),
                                                            fastmath::reducePhase (flutterB.phase1), fastmath::reducePhase (flutterB.phase2) });
    t.fA = 0.45f * tones[0] + 0.25f * tones[1] + 0.3f * jA;
    t.fB = 0.45f * tones[2] + 0.25f * tones[3] + 0.3f * jB;
    t.bump = tensionDrag (tTension, tensionThreshold);
    return t;
}

inline void Spool::beginTransportRun (TransportRun& run) noexcept // audio thread
{
    using fastmath::reduceCycles, fastmath::reducePhase;
    const double a1 = flutterA.phase1, a2 = flutterA.phase2, b1 = flutterB.phase1, b2 = flutterB.phase2;
    run.sines = sinReducedFour (StereoFloat { reducePhase (a1), reducePhase (a2), reducePhase (b1), reducePhase (b2) });
    run.cosines = sinReducedFour (StereoFloat { reduceCycles (a1 + 0.25), reduceCycles (a2 + 0.25), reduceCycles (b1 + 0.25), reduceCycles (b2 + 0.25) });
    const double w0 = 2.0 * wowPhase + 1.3 / spoolmath::twoPi, w1 = wowPhase;
    run.wowSines = sinReducedFour (stereo (reduceCycles (w0), reducePhase (w1)));
    run.wowCosines = sinReducedFour (stereo (reduceCycles (w0 + 0.25), reduceCycles (w1 + 0.25)));
    run.drift = StereoFloat { flutterA.drift1, flutterA.drift2, flutterB.drift1, flutterB.drift2 };
    run.driftSum = StereoFloat {};
    run.jitter = stereo (flutterA.jitter, flutterB.jitter);
    run.steps = 0;
}

// Moves the phases on by the period's steps and keeps the filters' states. audio thread
inline void Spool::endTransportRun (TransportRun& run) noexcept
{
    if (run.steps == 0)
        return;
    const double n = run.steps, scale = driftNorm * 1.5;
    flutterA.phase1 = spoolmath::wrapPhase (flutterA.phase1 + (scale * run.driftSum[0] + 7.3 * n) * inverseRate);
    flutterA.phase2 = spoolmath::wrapPhase (flutterA.phase2 + (scale * run.driftSum[1] + 11.9 * n) * inverseRate);
    flutterB.phase1 = spoolmath::wrapPhase (flutterB.phase1 + (scale * run.driftSum[2] + 7.3 * n) * inverseRate);
    flutterB.phase2 = spoolmath::wrapPhase (flutterB.phase2 + (scale * run.driftSum[3] + 11.9 * n) * inverseRate);
    flutterA.drift1 = run.drift[0];
    flutterA.drift2 = run.drift[1];
    flutterB.drift1 = run.drift[2];
    flutterB.drift2 = run.drift[3];
    flutterA.jitter = run.jitter[0];
    flutterB.jitter = run.jitter[1];
    wowPhase += n * tWowInc;
    if (wowPhase >= 1.0)
        wowPhase -= 1.0;
    run.steps = 0;
}

// One sample of the transport within a control period: the same draws, drifts and
// jitter as moveTransport, the sines from the period's start. audio thread
template <bool resting>
inline Spool::Transport Spool::stepTransportRun (TransportRun& run) noexcept
{
    if (run.steps == transportPeriod)
    {
        endTransportRun (run);
        beginTransportRun (run);
    }

    if constexpr (! resting)
    {
        speed.next (tSpeed);
        wowDepth.next (tWowDepth);
        flutterDepth.next (tFlutterDepth);
    }

    // sin (x + a) from sin x and cos x, to the third power of a (a below 0.06 here).
    const auto shifted = [] (StereoFloat s, StereoFloat c, StereoFloat a) noexcept
    {
        return s + a * (c - a * (s * 0.5f + a * c * (1.0f / 6.0f)));
    };

    // The wow takes the phase before this sample's step, the flutter the one after it.
    Transport t;
    const float wowAngle = (float) run.steps * (float) (spoolmath::twoPi * tWowInc);
    const StereoFloat wow = shifted (run.wowSines, run.wowCosines, StereoFloat { 2.0f, 1.0f, 0.0f, 0.0f } * wowAngle);
    t.wow = (0.25f * wow[0] + wow[1]) * wowDepth.value;

    // Draws: A's two drifts and jitter, then B's.
    const float a1 = nextUniform(), a2 = nextUniform(), aj = nextUniform();
    const float b1 = nextUniform(), b2 = nextUniform(), bj = nextUniform();
    const StereoFloat b = 2.0f * StereoFloat { a1, a2, b1, b2 } - 1.0f;
    const StereoFloat j = 2.0f * stereo (aj, bj) - 1.0f;
    run.drift = b + (run.drift - b) * driftCoef;
    run.driftSum += run.drift;
    run.jitter = j + (run.jitter - j) * jitterCoef;
    ++run.steps;

    const float n = (float) run.steps;
    const StereoFloat angles = (run.driftSum * (float) (driftNorm * 1.5) + StereoFloat { 7.3f, 11.9f, 7.3f, 11.9f } * n)
                               * (float) (spoolmath::twoPi * inverseRate);
    const StereoFloat tones = shifted (run.sines, run.cosines, angles);
    StereoFloat jitter = run.jitter * jitterNorm;
    jitter = __builtin_ia32_minps (__builtin_ia32_maxps (jitter, StereoFloat { -3.0f, -3.0f, -3.0f, -3.0f }), StereoFloat { 3.0f, 3.0f, 3.0f, 3.0f });
    t.fA = 0.45f * tones[0] + 0.25f * tones[1] + 0.3f * jitter[0];
    t.fB = 0.45f * tones[2] + 0.25f * tones[3] + 0.3f * jitter[1];
    t.bump = tensionDrag (tTension, tensionThreshold);
    return t;
}

inline void Spool::markOverview (int64_t position, float left, float right) noexcept
{
    if (loopLength <= 0)
        return;

    // Inside the stretch of the bin being filled (worked out when the head entered it)
    // the bin is known without a division.
    if (! (overviewBin >= 0 && position >= overviewBinFirst && position < overviewBinEnd && overviewBinLoop == loopLength))
    {
        const int bin = (int) (position * overviewBins / loopLength);
        if (bin != overviewBin)
        {
            if (overviewBin >= 0 && overviewBin < overviewBins)
                levelOverview[(size_t) overviewBin].store (overviewPeak, std::memory_order_relaxed);
            overviewBin = bin;
            overviewPeak = 0.0f;
        }
        // Bin b holds the positions p with b L <= 512 p < (b + 1) L.
        overviewBinFirst = ((int64_t) bin * loopLength + overviewBins - 1) / overviewBins;
        overviewBinEnd = ((int64_t) (bin + 1) * loopLength + overviewBins - 1) / overviewBins;
        overviewBinLoop = loopLength;
    }

    overviewPeak = std::max (overviewPeak, std::max (std::abs (left), std::abs (right)));
}

inline float Spool::damageNear (double position) const noexcept // audio thread
{
    float worst = 0.0f;
    const double scaled = position * damageRegionScale;
    if (! (scaled > -1.0 && scaled < (double) damageRegions))
        return 0.0f;
    const int region = (int) scaled;

    for (uint32_t spots = damageRegionSpots[(size_t) region]; spots != 0; spots &= spots - 1)
    {
        const auto& s = damageSpots[(size_t) __builtin_ctz (spots)];
        const double d = std::abs (position - s.position);
        if (d < s.halfWidth)
            worst = std::max (worst, (float) ((std::cos (spoolmath::pi * d / s.halfWidth) + 1.0) * s.depth * 0.5));
    }

    return worst;
}

inline float Spool::playbackGain (double position, int channel, float damageAmount, float spliceAmount, float widthAmount) const noexcept // audio thread
{
    const int L = loopLength;
    float g = 1.0f;

    if (damageAmount > 0.0f)
    {
        const int i = std::clamp ((int) position, 0, L - 1);
        float v = damageNear ((double) i);
        if (channel == 1)
        {
            const int third = i + L / 3; // below 2 L, so one subtraction wraps it
            v += widthAmount * 0.5f * (damageNear ((double) (third >= L ? third - L : third)) - v);
        }
        g = 1.0f - v * damageAmount;
    }

    if (spliceAmount > 0.0f)
    {
        const double seamWindow = 0.002 * sampleRate;
        const double d = std::min (position, (double) L - position);
        if (d < seamWindow)
            g *= 1.0f - (float) (1.0 - d / seamWindow) * 0.7f * spliceAmount;
    }

    return g;
}

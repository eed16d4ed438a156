// Tape-loop mode: a record head lays the input, mixed with what the loop already holds,
// onto the tape through a saturating and wearing record path; a play head a set distance
// behind it plays the loop back with dropouts, the splice and hiss.
// Products are never fused into multiply-adds, so the processors with and without FMA
// give the same samples.
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/spool/SpoolMechanicsInline.h"
#include "engine/spool/SpoolMath.h"
#include "engine/effects/FastMath.h"
#include <algorithm>
#include <cmath>

using namespace spoolmath;

inline void Spool::writeTape (TapeBlock& t, double oldPos, double newPos, float inL, float inR) noexcept // audio thread
{
    const int L = loopLength;
    // The record head never runs backwards, so both positions are at least 0 and a
    // truncation is their floor.
    const int64_t first = (oldPos >= 0.0 ? (int64_t) oldPos : (int64_t) std::floor (oldPos)) + 1;
    const int64_t last = newPos >= 0.0 ? (int64_t) newPos : (int64_t) std::floor (newPos);
    const double span = newPos - oldPos;
    const float in[2] = { inL, inR };
    std::vector<float>* tape[2] = { &t.left, &t.right };

    for (int64_t i = first; i <= last; ++i)
    {
        float n[2];
        random.ensure (2);
        hissNoise (n[0], n[1]);

        // The written positions lie within one turn past the loop start (the head moves
        // at most 4 samples per output sample), so a subtraction wraps them.
        int64_t p = i;
        if (p >= L)
            p -= L;
        if (p < 0 || p >= L)
        {
            p = i % L;
            if (p < 0)
                p += L;
        }

        const float frac = (float) ((double) (i - oldPos) / span);
        float written[2];

        for (int c = 0; c < 2; ++c)
        {
            float& cell = (*tape[c])[(size_t) p];
            const float v = cell;
            wearLp[c] = v + (wearLp[c] - v) * wearLowCoef;
            wearHp[c] = (wearLp[c] + wearHp[c] - wearPrevLp[c]) * wearHighCoef;
            wearPrevLp[c] = wearLp[c];

            const float input = lastInput[c] + (in[c] - lastInput[c]) * frac;
            const float y = fastmath::tanh ((wearHp[c] * feedbackNow + input * inputGainNow) * driveGain + driveBias);
            cell = hissNow * 0.003f * n[c] + (y - driveBiasTanh) * driveNorm;
            written[c] = cell;
        }

        markOverview (p, written[0], written[1]);
    }
}

// Built for AVX2 processors too (engine/TargetClones.h).
SORVELIN_TARGET_CLONES
int Spool::processTapeLoop (TapeBlock& t, float* left, float* right, int numSamples, const SpoolParams& params) noexcept // audio thread
{
    const double rate = sampleRate;
    const bool hold = params.hold;

    // The record path loses its top end while the tape runs slow.
    {
        const float s = std::min (speed.value, tSpeed);
        recordFilterOn = s < 0.98f;
        if (recordFilterOn)
        {
            const double w0 = 2.638937829015426 * s;
            const double alpha = std::sin (w0) / 1.4142;
            const double a0 = 1.0 + alpha;
            const double c = std::cos (w0);
            rfB0 = rfB2 = (float) ((1.0 - c) / 2.0 / a0);
            rfB1 = (float) ((1.0 - c) / a0);
            rfA1 = (float) (-2.0 * c / a0);
            rfA2 = (float) ((1.0 - alpha) / a0);
        }
        else
        {
            rfZ1[0] = rfZ1[1] = rfZ2[0] = rfZ2[1] = 0.0f;
        }
    }

    const float halfPi = (float) (pi * 0.5);

    int n = 0;
    // Inlined into each build of processTapeLoop, so that it is compiled for that processor.
    const auto samples = [&] [[gnu::always_inline]] (auto restingTag) noexcept // audio thread
    {
        constexpr bool resting = decltype (restingTag)::value;
        // How far the right play head may stray from the left per unit of flutter; a
        // block constant while the width and the flutter depth rest.
        const float restingSpread = width.value * 3.0f * (flutterDepth.value / 0.006f);
        if constexpr (resting)
        {
            inputGainNow = inputGain.value;
            feedbackNow = feedback.value;
            hissNow = hiss.value;
            widthNow = width.value;
        }

        while (n < numSamples)
        {
            const int L = loopLength; // a tape action may resize the loop between samples
            // Every sine on every sample: how many tape positions the record head passes
            // in a sample decides how many hiss values are drawn, so the head must move
            // exactly as it always has for every later draw to stay the same.
            random.ensure (tapeLoopDrawsPerSample);
            const Transport tr = moveTransport<resting>();
            if constexpr (! resting)
            {
                inputGainNow = inputGain.next (tInputGain);
                feedbackNow = feedback.next (tFeedback);
                hissNow = hiss.next (tHiss);
                widthNow = width.next (tWidth);
            }

            const float dryL = left[n], dryR = right[n];
            float inL = dryL, inR = dryR;
            if (recordFilterOn)
            {
                float y = rfB0 * inL + rfZ1[0];
                rfZ1[0] = rfB1 * inL - rfA1 * y + rfZ2[0];
                rfZ2[0] = rfB2 * inL - rfA2 * y;
                inL = y;
                y = rfB0 * inR + rfZ1[1];
                rfZ1[1] = rfB1 * inR - rfA1 * y + rfZ2[1];
                rfZ2[1] = rfB2 * inR - rfA2 * y;
                inR = y;
            }

            const float rateFactor = clampf ((1.0f - 0.6f * tr.bump) * (flutterDepth.value * tr.fA + tr.wow + 1.0f) * speed.value, 0.05f, 4.0f);
            const double oldPos = recordPos;
            recordPos += rateFactor;
            if (! hold)
                writeTape (t, oldPos, oldPos + rateFactor, inL, inR);
            lastInput[0] = inL;
            lastInput[1] = inR;
            if (recordPos >= L)
                recordPos -= L;

            if constexpr (! resting)
                gap.next (tGap);
            const double distance = clampd ((double) gap.value * L, 0.05 * L, (double) L - 8.0);
            const double play = wrap (recordPos - distance, L);

            const float click = (playPos - L / 2.0 > play) ? 0.02f * tSplice : 0.0f;
            playPos = play;

            if constexpr (! resting)
            {
                damage.next (tDamage);
                splice.next (tSplice);
                mix.next (tMix);
                outputGain.next (tOutputGain);
            }
            const float m = mix.value;
            if (m != crossfadeMix) // the equal-power pair only changes while the mix moves
            {
                crossfadeMix = m;
                crossfadeDry = m >= 0.9999f ? 0.0f : std::cos (m * halfPi);
                crossfadeWet = m <= 0.0001f ? 0.0f : std::sin (m * halfPi);
            }
            const float dry = crossfadeDry, wet = crossfadeWet;

            float nL, nR;
            hissNoise (nL, nR);

            const double playR = wrap (play + (resting ? restingSpread : widthNow * 3.0f * (flutterDepth.value / 0.006f)) * tr.fB, L);

            float gL = 1.0f, gR = 1.0f;
            if (damage.value > 0.0f || splice.value > 0.0f)
            {
                gL = playbackGain (play, 0, damage.value, splice.value, widthNow);
                gR = playbackGain (playR, 1, damage.value, splice.value, widthNow);
            }

            const float r = readTape (t.left, play);
            const float rR = readTape (t.right, playR);
            const float outL = ((hissNow * 0.0015f * nL + click + r * gL) * fadeGain * wet + dry * dryL) * outputGain.value;
            const float outR = ((hissNow * 0.0015f * nR + click + rR * gR) * fadeGain * wet + dry * dryR) * outputGain.value;
            left[n] = outL;
            right[n] = outR;

            if (! (std::abs (outL) < 1.0e6f) || ! (std::abs (outR) < 1.0e6f))
                blownUp = true;

            if (fadeStep != 0.0f)
                stepTransition();
            ++n;
            if (mode != 1)
                break;
        }
    };

    if (smoothingAtRest)
        samples (std::true_type {});
    else
        samples (std::false_type {});

    const int L = loopLength;
    viewRecordHead.store ((float) (recordPos / L), std::memory_order_relaxed);
    viewPlayHead.store ((float) (playPos / L), std::memory_order_relaxed);
    viewLoopSeconds.store ((float) (L / rate), std::memory_order_relaxed);
    return n;
}

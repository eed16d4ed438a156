// The modulation effect: chorus and flanger (a swept, interpolated delay line) or a
// six-stage phaser, with the right channel's oscillator a quarter period behind.
// Built for AVX2 processors too, with the same samples (see engine/TargetClones.h).
#pragma GCC optimize ("fp-contract=off")
#include "engine/TargetClones.h"
#include "engine/effects/ChainEffects.h"
#include <algorithm>
#include "engine/effects/FastMath.h"
#include "engine/effects/StereoMath.h"
#include <cmath>

void prepareModulation (EffectChain& c) noexcept // audio thread
{
    auto& p = *c.params;
    c.modType = std::clamp (p.modType.load(), 0, 2);
    c.modRate = clampSetting (p.modRate.load(), 0.01f, 20.0f);
    c.modDepth = clampSetting (p.modDepth.load(), 0.0f, 1.0f);
    c.modFeedback = clampSetting (p.modFeedback.load(), 0.0f, 0.95f);
    c.modMix = clampSetting (p.modMix.load(), 0.0f, 1.0f);
}

namespace
{
// The modulation works in stretches of the block: first the oscillator's values for every
// sample (which do not depend on one another, so the processor works out four at once),
// then the lines or filters, which run from sample to sample.
constexpr int stretch = 64;

// The oscillator phase of each sample of a stretch, for the left channel and a quarter
// period later for the right, brought into -0.5 ... 0.5 cycles; the phase runs on.
void oscillatorPhases (double& phase, double increment, int count, float* left, float* right) noexcept // audio thread
{
    for (int j = 0; j < count; ++j)
    {
        left[j] = fastmath::reducePhase (phase); // the phase stays in 0 ... 1
        right[j] = fastmath::reducePhase (phase + 0.25);
        phase += increment;
        if (phase >= 1.0)
            phase -= std::floor (phase);
    }
}
} // namespace

SORVELIN_TARGET_CLONES
void processModulation (EffectChain& c, float* left, float* right, int numSamples) noexcept // audio thread
{
    if (c.modLineLeft.empty())
        return;

    const double rate = c.sampleRate;
    const double increment = c.modRate / rate;
    const float depth = c.modDepth, mix = c.modMix;
    float phases[2][stretch];

    if (c.modType == 2)
    {
        const float feedback = c.modFeedback;
        const float topFrequency = (float) (0.45 * rate);
        const float piOverRate = (float) (3.141592653589793 / rate);
        float coefficients[2][stretch];
        double phase = c.modPhase;
        StereoFloat stages[6];
        for (int k = 0; k < 6; ++k)
            stages[k] = stereo (c.phaserStages[0][k], c.phaserStages[1][k]);
        StereoFloat last = stereo (c.phaserFeedback[0], c.phaserFeedback[1]);

        for (int start = 0; start < numSamples; start += stretch)
        {
            const int count = std::min (stretch, numSamples - start);
            oscillatorPhases (phase, increment, count, phases[0], phases[1]);

            for (int ch = 0; ch < 2; ++ch)
                for (int j = 0; j < count; ++j)
                {
                    const float s = fastmath::sinReducedCycles (phases[ch][j]);
                    // 200 * 15^(0.5 + 0.5 depth s), through exp2 with log2(15).
                    const float fp = std::min (200.0f * fastmath::exp2InRange ((0.5f + 0.5f * depth * s) * 3.9068906f), topFrequency);
                    const float t = fastmath::tanInRange (piOverRate * fp); // at most 0.45 pi
                    coefficients[ch][j] = (t - 1.0f) / (t + 1.0f);
                }

            // Both channels side by side: each step runs the left and the right sample
            // through the stages at once.
            float* l = left + start;
            float* r = right + start;
            for (int j = 0; j < count; ++j)
            {
                const StereoFloat a = stereo (coefficients[0][j], coefficients[1][j]);
                const StereoFloat in = stereo (l[j], r[j]);
                StereoFloat v = in + last * feedback;
                for (auto& st : stages)
                {
                    const StereoFloat y = a * v + st;
                    st = v - a * y;
                    v = y;
                }
                last = v;
                const StereoFloat out = in + (v - in) * mix * 0.7f;
                l[j] = out[0];
                r[j] = out[1];
            }
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int k = 0; k < 6; ++k)
                c.phaserStages[ch][k] = stages[k][ch];
            c.phaserFeedback[ch] = last[ch];
        }
        c.modPhase = phase;
        return;
    }

    const bool flanger = c.modType == 1;
    const float base = flanger ? 0.0005f : 0.012f;
    const float sweep = flanger ? 0.0045f : 0.018f;
    const float feedback = flanger ? c.modFeedback : 0.0f;
    const float wetGain = flanger ? 0.6f : 0.7f;
    const float fRate = (float) rate;
    float* lines[2] = { c.modLineLeft.data(), c.modLineRight.data() };
    const int L = (int) c.modLineLeft.size();
    // Local copies: the sample writes below could otherwise alias the chain's fields.
    double phase = c.modPhase;
    int w = c.modWriteIndex;
    float delays[2][stretch], fractions[2][stretch];
    int writes[stretch], reads[2][stretch], nexts[2][stretch];

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = std::min (stretch, numSamples - start);
        oscillatorPhases (phase, increment, count, phases[0], phases[1]);

        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < count; ++j)
                delays[ch][j] = (base + (0.5f + 0.5f * fastmath::sinReducedCycles (phases[ch][j])) * sweep * depth) * fRate;

        // Where each sample reads the line depends on the write position and the sweep
        // alone, so it is worked out for the whole stretch first (four at once), before
        // the line itself is read and written from sample to sample.
        for (int j = 0; j < count; ++j)
        {
            const int wj = w + j;
            writes[j] = wj < L ? wj : wj - L;
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < count; ++j)
            {
                // The sweep never reaches a whole line back, so one turn brings it in.
                float read = (float) writes[j] - delays[ch][j];
                read = read < 0.0f ? read + (float) L : read;
                const int whole = (int) read;
                const int idx = whole >= L ? whole - L : whole;
                reads[ch][j] = idx;
                nexts[ch][j] = idx + 1 < L ? idx + 1 : 0;
                fractions[ch][j] = read - (float) whole;
            }

        for (int j = 0; j < count; ++j)
        {
            const int i = start + j;
            float* channels[2] = { left, right };
            for (int ch = 0; ch < 2; ++ch)
            {
                float* line = lines[ch];
                const float y0 = line[reads[ch][j]];
                const float y = y0 + fractions[ch][j] * (line[nexts[ch][j]] - y0);
                const float x = channels[ch][i];
                line[writes[j]] = x + feedback * y;
                channels[ch][i] = y * mix * wetGain + x * (1.0f - 0.5f * mix);
            }
        }
        w = writes[count - 1] + 1 < L ? writes[count - 1] + 1 : 0;
    }

    c.modPhase = phase;
    c.modWriteIndex = w;
}

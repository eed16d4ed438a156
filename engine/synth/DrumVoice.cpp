#include "engine/synth/DrumVoice.h"
#include "engine/TargetClones.h"
#include "engine/synth/LayerSynth.h"
#include <algorithm>
#include <cmath>

namespace
{
// sin (2 pi x) for a phase x in cycles (0 to 1, given as a float), to within about 1e-7:
// folded into a quarter cycle and summed as a Taylor series up to the 11th power.
inline float sinOfCycles (float x) noexcept
{
    // sin (2 pi x) = -sin (2 pi y) with y in -0.5 to 0.5; beyond a quarter cycle either
    // side the sine mirrors, so |y| folds to 0.5 - |y|. Written without branches, so that
    // loops of it vectorise.
    const float y = x - 0.5f;
    const float magnitude = std::abs (y);
    const float folded = std::copysign (std::min (magnitude, 0.5f - magnitude), y);
    const float z = juce::MathConstants<float>::twoPi * folded, z2 = z * z;
    const float s = z * (1.0f + z2 * (-1.0f / 6.0f + z2 * (1.0f / 120.0f + z2 * (-1.0f / 5040.0f
                         + z2 * (1.0f / 362880.0f + z2 * (-1.0f / 39916800.0f))))));
    return -s;
}

// Advances a phase in cycles and keeps it within 0 to 1 (steps are never negative).
inline double advancePhase (double phase, double step) noexcept
{
    phase += step;
    if (phase >= 1.0)
        phase -= (double) (long long) phase;
    return phase;
}

inline double fractionOf (double x) noexcept
{
    return x - (double) (long long) x; // x is never negative here
}
} // namespace

float drumDecayCoefficient (float seconds, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / (std::max ((double) seconds, 0.002) * sampleRate));
}

void startDrumVoice (LayerSynth& synth, SynthVoice& voice, int key) noexcept
{
    // audio thread
    if (synth.blockKit == nullptr)
        synth.blockKit = synth.kitHolder.load();

    const DrumKit& kit = synth.blockKit != nullptr ? *synth.blockKit : *synth.standardKit;
    const DrumSound& piece = kit[(size_t) juce::jlimit (0, 127, key)];
    const double sr = synth.sampleRate;
    auto& d = voice.drum;

    d.bodyPhase = 0.0;
    d.partialPhase = 0.0;
    d.time = 0.0;
    d.startFrequency = piece.startFrequency;
    d.endFrequency = piece.endFrequency;
    d.sweepTime = std::max (piece.sweepTime, 0.001);
    d.partialRatio = piece.partialRatio;

    d.bodyLevel = piece.bodyLevel;
    d.partialLevel = piece.partialRatio > 0.0 ? piece.partialLevel : 0.0f;
    d.noiseLevel = piece.noiseLevel;

    d.bodyDecayFactor = drumDecayCoefficient (piece.bodyDecay, sr);
    d.partialDecayFactor = drumDecayCoefficient (piece.partialDecay, sr);
    d.noiseDecayFactor = drumDecayCoefficient (piece.noiseDecay, sr);

    const double twoPi = juce::MathConstants<double>::twoPi;
    d.highPassFactor = (float) std::exp (-twoPi * piece.noiseHighPass / sr);
    d.lowPassFactor = (float) std::exp (-twoPi * std::min ((double) piece.noiseLowPass, 0.45 * sr) / sr);
    d.highPassOutput = 0.0f;
    d.lowPassOutput = 0.0f;
    d.previousNoise = 0.0f;

    d.gateRate = piece.gateRate;
    d.wobbleRate = piece.wobbleRate;
    d.hold = piece.hold;
}

#if SORVELIN_CLONES
// Built twice, for processors with and without AVX2 and FMA (x86-64-v3); the loader picks
// the one that runs (not under the thread sanitizer, whose runtime is not yet ready
// when the loader picks).
__attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#endif
void renderDrumVoice (LayerSynth& synth, SynthVoice& voice, float* left, float* right, int n) noexcept
{
    // audio thread
    const double sr = synth.sampleRate;
    const double dt = 1.0 / sr;
    DrumVoiceState d = voice.drum; // a local copy the compiler can keep in registers

    const int filterType = synth.filterType;
    const LayerSynth::Filter filter = filterType != 0 ? synth.drumFilter() : LayerSynth::Filter();
    float s1 = voice.filterState[0], s2 = voice.filterState[1];

    const float gain = voice.velocity * 0.2f * 1.6f;
    const double sweepRange = d.startFrequency - d.endFrequency;

    // The sweep exp (-t / sweep time) advances by one constant factor per sample.
    double sweep = std::exp (-d.time / d.sweepTime);
    const double sweepStep = std::exp (-dt / d.sweepTime);

    // Each piece is worked in three passes: the recursions of pitch, phase, time and
    // level, one sample after another; then the sines (and the gate) for all samples at
    // once, which the compiler vectorises; then the noise filters and the layer filter,
    // whose two chains of dependent steps run side by side.
    constexpr int piece = LayerSynth::controlInterval;
    float noiseValues[piece], out[piece];
    float bodyAt[piece], partialAt[piece];                           // phases (cycles)
    float bodyLevelAt[piece], partialLevelAt[piece], noiseLevelAt[piece];
    float gateAt[piece];                                             // gate phase (cycles)
    float tonal[piece], gateFactor[piece];

    for (int start = 0; start < n; start += piece)
    {
        const int count = std::min (piece, n - start);
        synth.nextRandomFloats (noiseValues, count);

        for (int i = 0; i < count; ++i)
        {
            const double t = d.time;
            double f = d.endFrequency + sweepRange * sweep;
            sweep *= sweepStep;
            if (d.wobbleRate > 0.0f)
                f *= 1.0 + 0.03 * sinOfCycles (fractionOf (d.wobbleRate * t));

            d.bodyPhase = advancePhase (d.bodyPhase, f * dt);
            d.partialPhase = advancePhase (d.partialPhase, f * d.partialRatio * dt);
            bodyAt[i] = (float) d.bodyPhase;
            partialAt[i] = (float) d.partialPhase;
            gateAt[i] = d.gateRate > 0.0f ? (float) fractionOf (d.gateRate * t) : 0.0f;

            bodyLevelAt[i] = d.bodyLevel;
            partialLevelAt[i] = d.partialLevel;
            noiseLevelAt[i] = d.noiseLevel;
            if (t >= d.hold)
            {
                d.bodyLevel *= d.bodyDecayFactor;
                d.partialLevel *= d.partialDecayFactor;
                d.noiseLevel *= d.noiseDecayFactor;
            }
            d.time = t + dt;
        }

        // A level of 0 adds nothing, as when its sine is not computed at all.
        for (int i = 0; i < count; ++i)
            tonal[i] = partialLevelAt[i] * sinOfCycles (partialAt[i]);
        for (int i = 0; i < count; ++i)
            bodyAt[i] = bodyLevelAt[i] * sinOfCycles (bodyAt[i]);

        // The gate is open about 63 % of each of its cycles.
        if (d.gateRate > 0.0f)
            for (int i = 0; i < count; ++i)
                gateFactor[i] = 0.5 * sinOfCycles (gateAt[i]) + 0.5 <= 0.3 ? 0.15f : 1.0f;
        else
            for (int i = 0; i < count; ++i)
                gateFactor[i] = 1.0f;

        for (int i = 0; i < count; ++i)
        {
            // White noise through a one-pole high-pass, then a one-pole low-pass.
            const float x = 2.0f * noiseValues[i] - 1.0f;
            d.highPassOutput = d.highPassFactor * (d.highPassOutput + x - d.previousNoise);
            d.previousNoise = x;
            d.lowPassOutput = d.highPassOutput + d.lowPassFactor * (d.lowPassOutput - d.highPassOutput);
            const float noise = noiseLevelAt[i] * d.lowPassOutput * gateFactor[i];

            float value = noise + tonal[i] + bodyAt[i];
            if (filterType != 0)
                value = filter.process (value, filterType, s1, s2);
            out[i] = gain * value;
        }

        for (int i = 0; i < count; ++i)
            left[start + i] += out[i];
        if (right != nullptr)
            for (int i = 0; i < count; ++i)
                right[start + i] += out[i];
    }

    voice.drum = d;
    voice.filterState[0] = s1;
    voice.filterState[1] = s2;

    if (d.time > d.hold && d.bodyLevel + d.partialLevel + d.noiseLevel < 0.0001f)
        voice.note = -1;
}

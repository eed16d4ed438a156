/*
 * Plays a drum hit as the sum of a sine body with a falling pitch, a sine partial at a ratio to
 * it, and filtered noise, each with its own decay. startDrumVoice turns the kit's piece for a key
 * into running state in voice.drum, and renderDrumVoice advances that state sample by sample,
 * adding to the caller's buffers. The start has to come first, since rendering takes the state as
 * it finds it. The state lives in the voice, so a hit can span many blocks until its levels have
 * died away.
 */
#include "engine/DrumVoice.h"
#include "engine/LayerSynth.h"
#include <algorithm>
#include <cmath>

float drumDecayCoefficient (float seconds, double sampleRate) noexcept
{
    // The factor for one sample that brings a level down to 1/e after the given seconds: 0.1 s at
    // 48000 Hz gives exp (-1/4800), about 0.99979. The 2 ms floor keeps a decay of zero from
    // dividing by zero.
    return (float) std::exp (-1.0 / (std::max ((double) seconds, 0.002) * sampleRate));
}

void startDrumVoice (LayerSynth& synth, SynthVoice& voice, int key) noexcept
{
    // audio thread
    if (synth.blockKit == nullptr)
        synth.blockKit = synth.kitHolder.load();

    // The holder may be empty, in which case the standard kit plays.
    const DrumKit& kit = synth.blockKit != nullptr ? *synth.blockKit : *synth.standardKit;
    const DrumSound& piece = kit[(size_t) juce::jlimit (0, 127, key)];
    const double sr = synth.sampleRate;
    auto& d = voice.drum;

    d.bodyPhase = 0.0;
    d.partialPhase = 0.0;
    d.time = 0.0;
    d.startFrequency = piece.startFrequency;
    d.endFrequency = piece.endFrequency;
    // The floor keeps 1 / sweepTime finite when rendering.
    d.sweepTime = std::max (piece.sweepTime, 0.001);
    d.partialRatio = piece.partialRatio;

    d.bodyLevel = piece.bodyLevel;
    // Without a ratio above zero there is no partial; level 0 makes the renderer skip its sine.
    d.partialLevel = piece.partialRatio > 0.0 ? piece.partialLevel : 0.0f;
    d.noiseLevel = piece.noiseLevel;

    d.bodyDecayFactor = drumDecayCoefficient (piece.bodyDecay, sr);
    d.partialDecayFactor = drumDecayCoefficient (piece.partialDecay, sr);
    d.noiseDecayFactor = drumDecayCoefficient (piece.noiseDecay, sr);

    const double twoPi = juce::MathConstants<double>::twoPi;
    d.highPassFactor = (float) std::exp (-twoPi * piece.noiseHighPass / sr);
    // The cut-off is held below half the sample rate, at 21600 Hz for 48000.
    d.lowPassFactor = (float) std::exp (-twoPi * std::min ((double) piece.noiseLowPass, 0.45 * sr) / sr);
    d.highPassOutput = 0.0f;
    d.lowPassOutput = 0.0f;
    d.previousNoise = 0.0f;

    d.gateRate = piece.gateRate;
    d.wobbleRate = piece.wobbleRate;
    d.hold = piece.hold;
}

void renderDrumVoice (LayerSynth& synth, SynthVoice& voice, float* left, float* right, int n) noexcept
{
    // audio thread
    const double sr = synth.sampleRate;
    const double dt = 1.0 / sr;
    const double twoPi = juce::MathConstants<double>::twoPi;
    auto& d = voice.drum;

    const int filterType = synth.filterType;
    LayerSynth::Filter filter;
    if (filterType != 0)
        filter.setCutoff (synth.cutoff, synth.resonance, sr);

    const float gain = voice.velocity * 0.2f * 1.6f;
    const double sweepRange = d.startFrequency - d.endFrequency;
    const double inverseSweep = 1.0 / d.sweepTime;

    for (int i = 0; i < n; ++i)
    {
        const double t = d.time;
        // A sweep from 200 to 50 Hz over 0.05 s has reached 50 + 150 / e, about 105 Hz, at t =
        // 0.05.
        double f = d.endFrequency + sweepRange * std::exp (-t * inverseSweep);
        if (d.wobbleRate > 0.0f)
            f *= 1.0 + 0.03 * std::sin (twoPi * d.wobbleRate * t);

        // The phase is summed up because the frequency changes with each sample; wrapping it to
        // one cycle keeps its precision.
        d.bodyPhase += f / sr;
        d.bodyPhase -= std::floor (d.bodyPhase);
        d.partialPhase += f * d.partialRatio / sr;
        d.partialPhase -= std::floor (d.partialPhase);

        // White noise through a one-pole high-pass, then a one-pole low-pass.
        const float x = 2.0f * synth.random.nextFloat() - 1.0f;
        d.highPassOutput = d.highPassFactor * (d.highPassOutput + x - d.previousNoise);
        d.previousNoise = x;
        d.lowPassOutput = d.highPassOutput + d.lowPassFactor * (d.lowPassOutput - d.highPassOutput);
        float noise = d.noiseLevel * d.lowPassOutput;

        // True while the sine is at or below -0.4, about 37 percent of each gate cycle.
        if (d.gateRate > 0.0f && 0.5 * std::sin (twoPi * d.gateRate * t) + 0.5 <= 0.3)
            noise *= 0.15f;

        float value = noise;
        if (d.partialLevel != 0.0f)
            value += d.partialLevel * (float) std::sin (twoPi * d.partialPhase);
        if (d.bodyLevel != 0.0f)
            value += d.bodyLevel * (float) std::sin (twoPi * d.bodyPhase);

        if (t >= d.hold)
        {
            d.bodyLevel *= d.bodyDecayFactor;
            d.partialLevel *= d.partialDecayFactor;
            d.noiseLevel *= d.noiseDecayFactor;
        }
        d.time = t + dt;

        if (filterType != 0)
            value = filter.process (value, filterType, voice.filterState[0], voice.filterState[1]);

        // Adds rather than assigns, so voices mix in the same buffer.
        left[i] += gain * value;
        if (right != nullptr)
            right[i] += gain * value;
    }

    // Checked once a block; the voice gives up its note only after the hold.
    if (d.time > d.hold && d.bodyLevel + d.partialLevel + d.noiseLevel < 0.0001f)
        voice.note = -1;
}

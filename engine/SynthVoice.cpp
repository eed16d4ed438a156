#include "engine/SynthVoice.h"
#include "engine/LayerSynth.h"
#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// What one stretch of rendering needs to know about the sample, if it plays one.
struct SampleSource
{
    const float* samples = nullptr;
    int length = 0;
    double rateFactor = 1.0;   // sample rate of the sample / output rate / root frequency
    double speedFactor = 1.0;  // sample rate of the sample / output rate (slices)
    bool loopActive = false;
    double loopStart = 0.0, loopEnd = 0.0;
};

// Renders one piece of d samples of a wavetable or sample voice. audio thread
void renderVoicePiece (LayerSynth& synth, SynthVoice& v, const SampleSource* sample,
                       double g0, double gv, float* left, float* right, int d) noexcept
{
    const double sr = synth.sampleRate;

    // Glide: exponential, so equal musical intervals take equal times.
    if (v.glideTime > 0.0)
    {
        v.glideElapsed += d / sr;
        const double t = std::min (v.glideElapsed / v.glideTime, 1.0);
        v.frequency = v.glideStart * std::pow (v.glideTarget / std::max (v.glideStart, 1e-6), t);
        if (t >= 1.0)
            v.glideTime = 0.0;
    }

    // Vibrato comes in after the delay and grows to full depth over the same time again.
    double g = gv;
    const double delay = synth.vibratoDelay;
    if (delay > 0.0 && v.noteTime < 2.0 * delay)
    {
        const double m = juce::jlimit (0.0, 1.0, (v.noteTime - delay) / delay);
        g = g0 * std::pow (gv / g0, m);
    }

    const double played = g * v.frequency;
    const int u = synth.unisonCount;

    // Oscillators into a piece-sized stereo sum.
    float oscL[LayerSynth::controlInterval] = {};
    float oscR[LayerSynth::controlInterval] = {};
    bool anyRead = false;

    if (sample != nullptr)
    {
        int length = sample->length;
        double steps[SynthVoice::maxUnison];
        const bool sliced = v.sliceEnd > 0;
        for (int j = 0; j < u; ++j)
            steps[j] = sliced ? sample->speedFactor * g * synth.unisonRatios[(size_t) j]
                              : played * synth.unisonRatios[(size_t) j] * sample->rateFactor;
        if (sliced)
            length = std::min (length, (int) v.sliceEnd);

        const float* s = sample->samples;
        const bool loop = sample->loopActive && ! sliced;
        const double loopLength = sample->loopEnd - sample->loopStart;
        for (int j = 0; j < u; ++j)
        {
            double p = v.phases[(size_t) j];
            const double step = steps[j];
            const float gl = synth.unisonLeftGains[(size_t) j], gr = synth.unisonRightGains[(size_t) j];
            for (int i = 0; i < d; ++i)
            {
                if (loop && p >= sample->loopEnd)
                    p -= loopLength;
                const int q = (int) p;
                if (p >= 0.0 && q + 1 < length)
                {
                    const float value = s[q] + (s[q + 1] - s[q]) * (float) (p - q);
                    p += step;
                    oscL[i] += value * gl;
                    oscR[i] += value * gr;
                    anyRead = true;
                }
            }
            v.phases[(size_t) j] = p;
        }
    }
    else if (synth.blockFrames != nullptr && ! synth.blockFrames->sets.empty())
    {
        const auto& sets = synth.blockFrames->sets;
        const int frames = (int) sets.size();
        const int level = waveMipLevel (played * synth.unisonRatios[(size_t) (u - 1)], sr);

        // Morph position: from the start to the end of the table over the morph time.
        const double x = (std::min (v.noteTime / synth.morphTime, 1.0) * (synth.morphEnd - synth.morphStart) + synth.morphStart)
                         * (frames - 1);
        const int index = juce::jlimit (0, frames - 1, (int) x);
        const float* a = sets[(size_t) index]->levels[(size_t) level].data();
        const float* b = sets[(size_t) std::min (index + 1, frames - 1)]->levels[(size_t) level].data();
        const float w = (float) (x - index);

        for (int j = 0; j < u; ++j)
        {
            // A voice that played the sample until the source changed holds positions in
            // frames: bring the phase back into one cycle before reading the table.
            double p = v.phases[(size_t) j];
            if (! (p >= 0.0 && p < 1.0))
                p = std::isfinite (p) ? p - std::floor (p) : 0.0;
            const double step = played * synth.unisonRatios[(size_t) j] / sr;
            const float gl = synth.unisonLeftGains[(size_t) j], gr = synth.unisonRightGains[(size_t) j];
            for (int i = 0; i < d; ++i)
            {
                const double position = p * (double) waveFrameSize;
                const int o = (int) position;
                const int o1 = (o + 1) & (waveFrameSize - 1);
                const float f = (float) (position - o);
                const float va = a[o] + (a[o1] - a[o]) * f;
                const float vb = b[o] + (b[o1] - b[o]) * f;
                const float value = va + (vb - va) * w;
                p += step;
                if (p >= 1.0)
                    p -= (double) (long long) p;
                oscL[i] += value * gl;
                oscR[i] += value * gr;
            }
            v.phases[(size_t) j] = p;
        }
    }

    v.noteTime += d / sr;

    // Filter cutoff for the piece, moved by the filter envelope's last value.
    const int filterType = synth.filterType;
    LayerSynth::Filter filter;
    if (filterType != 0)
        filter.setCutoff (synth.cutoff * std::pow (2.0, (double) synth.filterEnvelopeAmount * v.filterEnvelopeValue),
                          synth.resonance, sr);

    const float noise = synth.noiseMix;
    const float noiseScale = noise / synth.unisonGain;
    const float gainScale = v.velocity * 0.2f * synth.unisonGain;
    auto& st = v.filterState;

    for (int i = 0; i < d; ++i)
    {
        float l = oscL[i], r = oscR[i];
        if (noise > 0.0f)
        {
            const float n = (2.0f * synth.random.nextFloat() - 1.0f) * noiseScale;
            l = (1.0f - noise) * l + n;
            r = (1.0f - noise) * r + n;
        }
        if (filterType != 0)
        {
            l = filter.process (l, filterType, st[0], st[1]);
            if (right != nullptr)
                r = filter.process (r, filterType, st[2], st[3]);
        }
        v.filterEnvelopeValue = v.filterEnvelope.getNextSample();
        const float gain = v.amplitudeEnvelope.getNextSample() * gainScale;
        left[i] += gain * l;
        if (right != nullptr)
            right[i] += gain * r;
    }

    if (! v.amplitudeEnvelope.isActive() || (sample != nullptr && ! anyRead))
        v.note = -1;
}
} // namespace

void renderSynthVoices (LayerSynth& synth, float* left, float* right, int n) noexcept
{
    // audio thread
    const double sr = synth.sampleRate;

    // The sample plays only when there is one of more than two frames; otherwise the
    // voices play the wavetable whatever the source says.
    SampleSource source;
    const SampleSource* sample = nullptr;
    if (synth.playsSample && synth.blockSample != nullptr && synth.blockSample->buffer.getNumChannels() > 0
        && synth.blockSample->buffer.getNumSamples() > 2)
    {
        const auto& data = *synth.blockSample;
        source.samples = data.buffer.getReadPointer (0);
        source.length = data.buffer.getNumSamples();
        source.speedFactor = data.sampleRate / sr;
        source.rateFactor = data.sampleRate / sr / data.rootHz;
        source.loopActive = data.slices.empty() && data.loopEnd - data.loopStart > 63 && data.loopStart >= 0
                            && data.loopEnd < source.length - 1;
        source.loopStart = data.loopStart;
        source.loopEnd = data.loopEnd;
        sample = &source;
    }

    for (int start = 0; start < n; start += LayerSynth::controlInterval)
    {
        const int d = std::min (LayerSynth::controlInterval, n - start);

        // One vibrato oscillator for all voices, never restarted by notes.
        const double phi = synth.vibratoPhase;
        double next = phi + d * synth.vibratoRate / sr;
        synth.vibratoPhase = next - std::floor (next);
        const double gv = std::pow (2.0, (std::sin (twoPi * phi) * synth.vibratoDepth * 0.01 + synth.transpose + synth.bend) / 12.0);
        const double g0 = std::pow (2.0, (synth.transpose + synth.bend) / 12.0);

        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;
        for (auto& v : synth.voices)
        {
            if (v.isFree())
                continue;
            if (synth.playsDrums && v.note != SynthVoice::holdNote)
                renderDrumVoice (synth, v, l, r, d);
            else
                renderVoicePiece (synth, v, sample, g0, gv, l, r, d);
        }
    }
}

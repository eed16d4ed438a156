#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include "engine/synth/DrumKit.h"
#include "engine/SampleFifo.h"
#include "engine/SharedSnapshot.h"
#include "engine/synth/SynthVoice.h"
#include "engine/synth/WaveFrames.h"
#include "model/KeyFrequencyTable.h"
#include "model/LayerSettings.h"
#include "model/SampleData.h"

// A layer's built-in synthesiser: 16 voices that play the layer's wavetable, sample or
// drum kit from its MIDI, and the layer's Hold drone (a voice with note number 1000).
//
// Everything runs on the audio thread (or the export thread holding the engine lock)
// except construction, prepareSynth (while the engine renders nothing), setSynthHold
// and buildDrumKit (message thread).
class LayerSynth
{
public:
    static constexpr int numVoices = 16;
    static constexpr int controlInterval = 16; // samples per piece of control-rate work

    // The state-variable filter of the layer (trapezoidal integrators), used by the
    // voices and the drum pieces.
    struct Filter
    {
        float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f, k = 2.0f;

        // audio thread
        void setCutoff (double cutoffHz, float resonance, double sampleRate) noexcept
        {
            const double fc = juce::jlimit (20.0, 0.45 * sampleRate, cutoffHz);
            const float g = (float) std::tan (juce::MathConstants<double>::pi * fc / sampleRate);
            k = 2.0f * (1.0f - 0.97f * resonance);
            a1 = 1.0f / (1.0f + g * (g + k));
            a2 = g * a1;
            a3 = g * a2;
        }

        // One sample through the filter of the given type (1 low-pass, 2 band-pass,
        // 3 high-pass) with the two states s1, s2. audio thread
        float process (float x, int type, float& s1, float& s2) const noexcept
        {
            const float d = x - s2;
            const float bp = a1 * s1 + a2 * d;
            const float lp = s2 + a2 * s1 + a3 * d;
            s1 = 2.0f * bp - s1;
            s2 = 2.0f * lp - s2;
            switch (type)
            {
                case 1: return lp;
                case 2: return bp;
                default: return x - k * bp - lp;
            }
        }
    };

    // layerBend and layerMod are the layer's on-screen wheel values (-1 to 1, 0 to 1);
    // either may be absent.
    LayerSynth (SharedSnapshot<WaveFrames>& frameHolder, SharedSnapshot<SampleData>& sampleHolder,
                const KeyFrequencyTable& keyFrequencies, const LayerSettings& settings,
                const std::atomic<float>* layerBend = nullptr, const std::atomic<float>* layerMod = nullptr);

    LayerSynth (const LayerSynth&) = delete;
    LayerSynth& operator= (const LayerSynth&) = delete;

    // Stores the rate, refreshes the running values and returns every voice to free.
    void prepareSynth (double newSampleRate) noexcept;

    // Adds the block's sound into the (already cleared) buffer of one or two channels,
    // measures the block and feeds the scope. audio thread
    void renderSynthBlock (juce::AudioBuffer<float>& buffer, int numSamples, const juce::MidiBuffer& midi) noexcept;

    // One MIDI message's effect. audio thread
    void handleSynthMidi (const juce::MidiMessage& message) noexcept;

    // Starts or retargets a voice. audio thread
    void synthNoteOn (int noteNumber, double frequencyHz, float noteVelocity) noexcept;

    // Releases the voices of a note. audio thread
    void synthNoteOff (int noteNumber) noexcept;

    // Recomputes the running values from the settings. audio thread
    void refreshSynthParams() noexcept;

    // Silences every voice at once, fading ones too, and clears the MIDI wheels. audio thread
    void killSynthVoices() noexcept;

    // Puts what runs on by itself back at a fixed start: the noise generator at `seed`,
    // the vibrato oscillator at phase 0 and the voices' age count at 0, so that the same
    // notes then sound the same sample for sample. Live playing never calls it. audio thread
    void restartFreeRunning (juce::int64 seed) noexcept;

    // Lets every voice fade out over about 2 ms instead of stopping dead, and clears the
    // MIDI wheels; the voices are free for new notes at once. audio thread
    void fadeOutSynthVoices() noexcept;

    // Sets the Hold drone (frequency clamped to 0.01 to 20000 Hz); the next block starts,
    // retunes or releases it. Message thread.
    void setSynthHold (double frequencyHz, bool on) noexcept;

    // Whether a voice plays or fades out, or the Hold drone is to start. audio thread
    bool hasSoundingVoices() const noexcept
    {
        if (holdOn.load (std::memory_order_relaxed))
            return true;
        for (const auto& v : voices)
            if (! v.isFree())
                return true;
        for (const auto& v : fadingVoices)
            if (! v.isFree())
                return true;
        return false;
    }

    // Fills out with the next n values of random.nextFloat(), the same sequence, drawn
    // inline (the voices draw one per sample). The generator's steps are taken up to 16 at
    // once: each value comes straight from the starting seed by the multiplier and
    // increment of k steps together, so the values do not wait on one another. audio thread
    void nextRandomFloats (float* out, int n) noexcept
    {
        auto seed = (juce::uint64) random.getSeed();
        constexpr float scale = 1.0f / ((float) std::numeric_limits<juce::uint32>::max() + 1.0f);
        constexpr juce::uint64 mask = 0xffffffffffffULL;
        for (int start = 0; start < n; start += randomJumps)
        {
            const int count = std::min (randomJumps, n - start);
            for (int i = 0; i < count; ++i)
            {
                const juce::uint64 next = (seed * randomJump.multiplier[i] + randomJump.increment[i]) & mask;
                const float r = (float) (juce::uint32) (int) (next >> 16) * scale;
                out[start + i] = r == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : r;
            }
            seed = (seed * randomJump.multiplier[count - 1] + randomJump.increment[count - 1]) & mask;
        }
        random.setSeed ((juce::int64) seed);
    }

    // The layer filter at the layer's cutoff and resonance without envelope, as the drum
    // pieces play through it; its tan is taken again only when the cutoff, resonance or
    // rate changes. audio thread
    const Filter& drumFilter() noexcept
    {
        if (cutoff != drumFilterCutoff || resonance != drumFilterResonance || sampleRate != drumFilterRate)
        {
            drumFilterCache.setCutoff (cutoff, resonance, sampleRate);
            drumFilterCutoff = cutoff;
            drumFilterResonance = resonance;
            drumFilterRate = sampleRate;
        }
        return drumFilterCache;
    }

    // Voices that are not free. Audio thread (tests and benchmarks ask between blocks).
    int countActiveVoices() const noexcept;

    //==============================================================================
    // The records below are the synthesiser's working state, read and advanced by the
    // voice rendering and the drum voices on the audio thread.

    SampleFifo scopeFeed;
    std::atomic<float> peak { 0.0f };
    std::atomic<float> level { 0.0f };

    SharedSnapshot<WaveFrames>* frameHolder;
    SharedSnapshot<SampleData>* sampleHolder;
    std::shared_ptr<WaveFrames> blockFrames;
    std::shared_ptr<SampleData> blockSample;
    SharedSnapshot<const DrumKit> kitHolder;
    std::shared_ptr<const DrumKit> blockKit;
    const DrumKit* standardKit; // built before the first block, so the audio thread never builds it

    const KeyFrequencyTable* keyFrequencies;
    const LayerSettings* settings;
    const std::atomic<float>* layerBend;
    const std::atomic<float>* layerMod;

    double sampleRate = 44100.0;
    double mipScale = 2048.0 / 44100.0; // 2048 / sample rate: a frequency times this is the mip level's measure
    uint32_t ageCounter = 0;
    std::array<SynthVoice, numVoices> voices;
    // Copies of voices taken away from a sounding note, fading out (see SynthVoice).
    std::array<SynthVoice, numVoices> fadingVoices;
    juce::Random random;

    juce::ADSR::Parameters amplitudeParameters { 0.1f, 0.1f, 1.0f, 0.1f };
    juce::ADSR::Parameters filterParameters { 0.1f, 0.1f, 1.0f, 0.1f };
    int32_t filterType = 0;
    float cutoff = 8000.0f;
    float resonance = 0.2f;
    float filterEnvelopeAmount = 0.0f;
    bool playsSample = false;
    bool playsDrums = false;
    double morphStart = 0.0, morphEnd = 0.0;
    double morphTime = 1.0;
    int32_t unisonCount = 1;
    std::array<double, SynthVoice::maxUnison> unisonRatios {};
    std::array<float, SynthVoice::maxUnison> unisonLeftGains {};
    std::array<float, SynthVoice::maxUnison> unisonRightGains {};
    float unisonGain = 1.0f;
    float noiseMix = 0.0f;
    double bend = 0.0;         // semitones
    double vibratoDepth = 0.0; // cents
    double vibratoRate = 5.5;  // Hz
    double transpose = 0.0;    // semitones
    double glide = 0.0;        // s
    double vibratoDelay = 0.0; // s
    float midiBend = 0.0f;
    float midiModulation = 0.0f;
    double vibratoPhase = 0.0;
    double pitchSemitonesUsed = std::numeric_limits<double>::quiet_NaN(); // transpose + bend of the cached factor
    double pitchFactorUsed = 1.0;                                          // 2^(that / 12)
    std::atomic<double> holdFrequency { 110.0 };
    std::atomic<bool> holdOn { false };

private:
    // juce::Random's generator, seed = (seed * 0x5deece66d + 11) mod 2^48, taken k + 1
    // steps at once: seed * multiplier[k] + increment[k] (mod 2^48).
    static constexpr int randomJumps = 16;
    struct RandomJump
    {
        juce::uint64 multiplier[randomJumps];
        juce::uint64 increment[randomJumps];
    };
    static constexpr RandomJump randomJump = [] {
        RandomJump jump {};
        juce::uint64 m = 1, c = 0;
        for (int k = 0; k < randomJumps; ++k)
        {
            m = (m * 0x5deece66dULL) & 0xffffffffffffULL;
            c = (c * 0x5deece66dULL + 11) & 0xffffffffffffULL;
            jump.multiplier[k] = m;
            jump.increment[k] = c;
        }
        return jump;
    }();

    Filter drumFilterCache;
    float drumFilterCutoff = -1.0f, drumFilterResonance = -1.0f;
    double drumFilterRate = 0.0;

    double unisonDetuneUsed = 0.0, unisonSpreadUsed = -1.0; // what the unison tables were made for

    void handleSynthMidiBytes (const juce::uint8* data, int size) noexcept;
    // Hands a sounding voice's sound to a fading slot (when one is free), so that the
    // voice itself can be reused or freed without a click. audio thread
    void fadeOutVoice (const SynthVoice& voice) noexcept;
    void renderVoicesUpTo (juce::AudioBuffer<float>& buffer, int from, int to) noexcept;
    void measureBlock (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    double keyFrequency (int key) const noexcept;
};

#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>
#include <vector>
#include "engine/synth/LayerSynth.h"
#include "model/WaveShapes.h"

// A layer's synthesiser with everything it reads (settings, frames, sample, key
// frequencies), and a renderer that plays timed MIDI through it block by block.
struct SynthTestRig
{
    struct TimedMessage
    {
        int sample;
        juce::MidiMessage message;
    };

    LayerSettings settings;
    SharedSnapshot<WaveFrames> frames;
    SharedSnapshot<SampleData> sample;
    KeyFrequencyTable keys;
    std::unique_ptr<LayerSynth> synth;
    double sampleRate;
    std::vector<float> left, right;

    explicit SynthTestRig (double rate = 44100.0) : sampleRate (rate)
    {
        makeDefaultWaveFrames (frames);
        synth = std::make_unique<LayerSynth> (frames, sample, keys, settings);
        synth->prepareSynth (rate);
        settings.attack = 0.001f;
        settings.sustain = 1.0f;
    }

    // Publishes frames built from the given cycles.
    void setFrames (const std::vector<WaveFrame>& cycles)
    {
        std::vector<float> samples;
        for (const auto& c : cycles)
            samples.insert (samples.end(), c.begin(), c.end());
        makeWaveFrames (frames, samples);
    }

    // Renders n samples in blocks, delivering each message in the block that holds its
    // sample position. Appends to left and right.
    void render (int n, const std::vector<TimedMessage>& messages = {}, int blockSize = 256)
    {
        const int start = (int) left.size();
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int done = 0; done < n; done += blockSize)
        {
            const int count = std::min (blockSize, n - done);
            juce::MidiBuffer midi;
            for (const auto& m : messages)
                if (m.sample >= start + done && m.sample < start + done + count)
                    midi.addEvent (m.message, m.sample - start - done);
            buffer.clear();
            synth->renderSynthBlock (buffer, count, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + count);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + count);
        }
    }

    int at (double seconds) const { return (int) std::lround (seconds * sampleRate); }

    static juce::MidiMessage on (int note, int velocity = 127, int channel = 1)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }
    static juce::MidiMessage off (int note, int channel = 1) { return juce::MidiMessage::noteOff (channel, note); }
};

// Cost of the layer synthesiser as a share of real time at 48 kHz.
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include "bench/RealTime.h"
#include "engine/synth/LayerSynth.h"
#include "model/WaveShapes.h"

namespace
{
constexpr double rate = 48000.0;

// One layer with everything its synthesiser reads.
struct BenchLayer
{
    LayerSettings settings;
    SharedSnapshot<WaveFrames> frames;
    SharedSnapshot<SampleData> sample;
    KeyFrequencyTable keys;
    std::unique_ptr<LayerSynth> synth;

    BenchLayer()
    {
        makeDefaultWaveFrames (frames);
        synth = std::make_unique<LayerSynth> (frames, sample, keys, settings);
        synth->prepareSynth (rate);
    }
};

// A 32-frame table whose frames move from a sine to a saw.
void publishMorphingTable (SharedSnapshot<WaveFrames>& frames)
{
    std::vector<float> samples;
    const auto sine = makeSineFrame(), saw = makeSawFrame();
    for (int f = 0; f < 32; ++f)
        for (int i = 0; i < waveFrameSize; ++i)
            samples.push_back (sine[(size_t) i] + (saw[(size_t) i] - sine[(size_t) i]) * (float) f / 31.0f);
    makeWaveFrames (frames, samples);
}

// 16 held voices of unison 7 on a morphing 32-frame table, with filter envelope and noise.
void BM_FullLayer (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    BenchLayer layer;
    publishMorphingTable (layer.frames);
    auto& s = layer.settings;
    s.unison = 7;
    s.detune = 20.0f;
    s.noiseMix = 0.1f;
    s.filter = 1;
    s.cutoff = 1200.0f;
    s.resonance = 0.5f;
    s.filterEnv = 3.0f;
    s.fSustain = 0.3f;
    s.morph = 0.0f;
    s.morphEnd = 1.0f;
    s.morphTime = 30.0f;
    s.vibAmount = 15.0f;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer notes;
    for (int k = 0; k < 16; ++k)
        notes.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * k, (juce::uint8) 100), 0);
    layer.synth->renderSynthBlock (buffer, blockSize, notes);

    const juce::MidiBuffer none;
    for (auto _ : state)
    {
        buffer.clear();
        layer.synth->renderSynthBlock (buffer, blockSize, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["voices"] = layer.synth->countActiveVoices();
    reportRealTimeShare (state, blockSize / rate);
}
BENCHMARK (BM_FullLayer)->Arg (64)->Arg (256)->Arg (1024)->MinTime (0.2);

// A drum layer struck on every key of the kit in turn, a hit every 1/64 s.
void BM_DrumKitDensePattern (benchmark::State& state)
{
    constexpr int blockSize = 256, patternBlocks = 375; // two seconds
    BenchLayer layer;
    layer.settings.source = 2;
    layer.settings.filter = 1;
    layer.settings.cutoff = 9000.0f;
    std::array<DrumEdit, 128> edits {};
    buildDrumKit (*layer.synth, 1, edits);

    std::vector<juce::MidiBuffer> pattern ((size_t) patternBlocks);
    int key = 0;
    for (int hit = 0; hit < 128; ++hit)
    {
        const int sample = hit * 750; // 1/64 s
        pattern[(size_t) (sample / blockSize)].addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 110), sample % blockSize);
        key = (key + 37) % 128; // every key once, in a scattered order
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    size_t b = 0;
    int busiest = 0;
    for (auto _ : state)
    {
        buffer.clear();
        layer.synth->renderSynthBlock (buffer, blockSize, pattern[b]);
        b = (b + 1) % pattern.size();
        busiest = std::max (busiest, layer.synth->countActiveVoices());
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["voices"] = busiest;
    reportRealTimeShare (state, blockSize / rate);
}
BENCHMARK (BM_DrumKitDensePattern)->MinTime (0.2);

// A block of silence on a fresh synthesiser, and one after 30 s of long release tails
// through a resonant filter have died away: the two must cost the same (no denormals).
void BM_SilenceAfterTails (benchmark::State& state)
{
    constexpr int blockSize = 256;
    BenchLayer layer;
    juce::AudioBuffer<float> buffer (2, blockSize);
    const juce::MidiBuffer none;
    if (state.range (0) == 1)
    {
        auto& s = layer.settings;
        s.unison = 7;
        s.filter = 1;
        s.cutoff = 300.0f;
        s.resonance = 0.9f;
        s.release = 8.0f;
        juce::MidiBuffer on, off;
        for (int k = 0; k < 16; ++k)
        {
            on.addEvent (juce::MidiMessage::noteOn (1, 30 + 4 * k, (juce::uint8) 127), 0);
            off.addEvent (juce::MidiMessage::noteOff (1, 30 + 4 * k), 0);
        }
        layer.synth->renderSynthBlock (buffer, blockSize, on);
        layer.synth->renderSynthBlock (buffer, blockSize, off);
        for (int b = 0; b < (int) (30.0 * rate / blockSize); ++b)
        {
            buffer.clear();
            layer.synth->renderSynthBlock (buffer, blockSize, none);
        }
    }
    for (auto _ : state)
    {
        buffer.clear();
        layer.synth->renderSynthBlock (buffer, blockSize, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeShare (state, blockSize / rate);
}
BENCHMARK (BM_SilenceAfterTails)->Arg (0)->Arg (1)->MinTime (0.1);

// The last seconds of those tails, still sounding through the filter: a long release
// must not get dearer as its level sinks towards zero.
void BM_ReleaseTail (benchmark::State& state)
{
    constexpr int blockSize = 256;
    BenchLayer layer;
    auto& s = layer.settings;
    s.filter = 1;
    s.cutoff = 300.0f;
    s.resonance = 0.9f;
    s.release = 1000.0f; // effectively endless, so the measured blocks stay in the tail
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer on, off;
    for (int k = 0; k < 16; ++k)
    {
        on.addEvent (juce::MidiMessage::noteOn (1, 30 + 4 * k, (juce::uint8) 127), 0);
        off.addEvent (juce::MidiMessage::noteOff (1, 30 + 4 * k), 0);
    }
    layer.synth->renderSynthBlock (buffer, blockSize, on);
    layer.synth->renderSynthBlock (buffer, blockSize, off);
    const juce::MidiBuffer none;
    for (auto _ : state)
    {
        buffer.clear();
        layer.synth->renderSynthBlock (buffer, blockSize, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeShare (state, blockSize / rate);
}
BENCHMARK (BM_ReleaseTail)->MinTime (0.1);
} // namespace

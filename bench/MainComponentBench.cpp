// The shell's costs: building the main component (part of the start-up time) and one
// device block through its audio callback as a share of real time.
#include <benchmark/benchmark.h>
#include "bench/RealTime.h"
#include "app/MainComponent.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include <chrono>

namespace
{
// The demo recorder's copy: everything but the device, the settings and the MIDI
// inputs, so the engine, the 16 layers and the key frequencies dominate.
void mainComponentConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        MainComponent main (false);
        benchmark::DoNotOptimize (&main);
    }
}
BENCHMARK (mainComponentConstruction)->Unit (benchmark::kMillisecond)->MinTime (0.2);

// One 512-sample block at 48 kHz with a four-note chord held on the computer keyboard.
void audioCallbackBlock (benchmark::State& state)
{
    constexpr int block = 512;
    MainComponent main (false);
    main.prepareToPlay (block, 48000.0);
    for (int note : { 48, 52, 55, 60 })
        main.keyboardState.noteOn (1, note, 0.8f);

    juce::AudioBuffer<float> buffer (2, block);
    const juce::AudioSourceChannelInfo info (&buffer, 0, block);
    for (auto _ : state)
    {
        main.getNextAudioBlock (info);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeShare (state, block / 48000.0);
}
BENCHMARK (audioCallbackBlock)->MinTime (0.2);

// The sequencer's share of a device block in the window's own callback: 256 samples at
// 48 kHz. The layer plays none of the notes (its key range is empty), so what the
// playing blocks cost beyond the stopped ones is the song player's work. The song is
// published as the window publishes every song, with its note index.
struct CallbackWithSong
{
    static constexpr int block = 256;
    static constexpr double rate = 48000.0;
    MainComponent main { false };
    juce::AudioBuffer<float> buffer { 2, block };

    explicit CallbackWithSong (Song song)
    {
        main.prepareToPlay (block, rate);
        setLayerParam (main.engine.layer (main.currentLayer), "keylow", 128);
        // Send D's tape follows the song clock (its chop keeps time while the song
        // plays), which would count as the sequencer's work here.
        setEffectParam (main.engine.sends[3], "spool_on", 0);
        main.song = std::move (song);
        main.publishSong();
    }

    double secondsPerBlock (int blocks)
    {
        const juce::AudioSourceChannelInfo info (&buffer, 0, block);
        const auto t0 = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
            main.getNextAudioBlock (info);
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count() / blocks;
    }

    // Times the playing blocks; reports them, the stopped ones and the difference (the
    // sequencer) in microseconds and as a share of the block's duration.
    void run (benchmark::State& state)
    {
        const double stopped = secondsPerBlock (4000);
        main.playbackState.playing = true;
        const juce::AudioSourceChannelInfo info (&buffer, 0, block);
        double total = 0.0, worst = 0.0;
        for (auto _ : state)
        {
            const auto t0 = std::chrono::steady_clock::now();
            main.getNextAudioBlock (info);
            const double took = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
            total += took;
            worst = std::max (worst, took);
        }
        main.playbackState.playing = false;

        const double blockSeconds = block / rate;
        const double playing = total / (double) std::max<benchmark::IterationCount> (1, state.iterations());
        reportRealTimeShare (state, blockSeconds);
        state.counters["stopped_us"] = stopped * 1.0e6;
        state.counters["playing_us"] = playing * 1.0e6;
        state.counters["worst_us"] = worst * 1.0e6;
        state.counters["sequencer_%"] = (playing - stopped) / blockSeconds * 100.0;
    }
};

// 16 tracks of 10,000 notes each in a 16-beat loop.
Song bigSong()
{
    Song song;
    song.bars = 999;
    song.loop = true;
    song.loopStart = 0.0;
    song.loopEnd = 16.0;
    for (int t = 0; t < Song::numTracks; ++t)
        for (int i = 0; i < 10000; ++i)
            song.notes[(size_t) t].push_back ({ 30 + (i * 7 + t) % 60, (i % 640) * 0.025, 0.1, 0.8f, false });
    return song;
}

void callbackSequencerBigSong (benchmark::State& state)
{
    CallbackWithSong bench (bigSong());
    bench.run (state);
}
BENCHMARK (callbackSequencerBigSong)->MinTime (0.5)->Unit (benchmark::kMicrosecond);

// 16 tracks of 1,000 notes, all starting inside a loop `loopBeats` long at beat 0, in a
// song long enough to play on for the whole run.
Song tinyLoopSong (double loopBeats)
{
    Song song;
    song.bars = 999;
    song.loop = true;
    song.loopStart = 0.0;
    song.loopEnd = loopBeats;
    for (int t = 0; t < Song::numTracks; ++t)
        for (int i = 0; i < 1000; ++i)
            song.notes[(size_t) t].push_back ({ 30 + (i * 7 + t) % 60, i * 1.0e-9, 0.1, 0.8f, false });
    return song;
}

// A loop shorter than one sample (a sample at 120 bpm and 48 kHz is 4.2e-5 beats): the
// player plays it through as a loop of no length, so a block costs what a normal one does.
void callbackSequencerSubSampleLoop (benchmark::State& state)
{
    CallbackWithSong bench (tinyLoopSong (1.0e-5));
    bench.run (state);
}
BENCHMARK (callbackSequencerSubSampleLoop)->MinTime (0.5)->Unit (benchmark::kMicrosecond);

// A loop 2.4 samples long wraps about a hundred times a block and strikes its notes on
// every pass, until each track's MIDI buffer holds all it can.
void callbackSequencerFewSampleLoop (benchmark::State& state)
{
    CallbackWithSong bench (tinyLoopSong (1.0e-4));
    bench.run (state);
}
BENCHMARK (callbackSequencerFewSampleLoop)->MinTime (0.5)->Unit (benchmark::kMicrosecond);
} // namespace


// The cost of the sound engine per block, as a share of real time at 48 kHz in blocks
// of 256 samples: the sequencer alone, a typical mix, the worst case and dense drums.
#include "bench/RealTime.h"
#include "engine/playback/OfflineRender.h"
#include "engine/playback/SongPlayer.h"
#include "engine/SoundEngine.h"
#include "engine/synth/WaveFrames.h"
#include "model/AudioData.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "tests/support/Builders.h"
#include <chrono>
#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr double blockSeconds = block / rate;

// Times each iteration's block and reports the mean and the worst block as shares of
// real time.
template <typename RenderOne>
void runTimed (benchmark::State& state, RenderOne&& renderOne)
{
    double worst = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        renderOne();
        const double took = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        worst = std::max (worst, took);
    }
    reportRealTimeShare (state, blockSeconds);
    state.counters["worst_rt%"] = worst / blockSeconds * 100.0;
}

struct MixBench
{
    KeyFrequencyTable keys;
    std::unique_ptr<SoundEngine> engine = std::make_unique<SoundEngine> (keys);
    std::unique_ptr<OfflineRenderer> renderer;
    juce::AudioBuffer<float> out { 2, block };

    void start (Song song)
    {
        renderer = std::make_unique<OfflineRenderer> (*engine, rate, block);
        renderer->play (std::move (song));
        for (int b = 0; b < 400; ++b)   // let the voices and tails build up
            renderer->renderBlock (out, 0, block);
    }

    void renderOne() { renderer->renderBlock (out, 0, block); }
};

// A song whose tracks hold chords of `voices` long notes, looped so they never end.
Song chordSong (int tracks, int voices, double noteLength)
{
    Song song;
    song.loop = true;
    song.loopStart = 0.0;
    song.loopEnd = 8.0;
    for (int t = 0; t < tracks; ++t)
        for (int bar = 0; bar < 2; ++bar)
            for (int v = 0; v < voices; ++v)
                song.notes[(size_t) t].push_back (makeNote (40 + v * 3 + t, bar * 4.0, noteLength));
    return song;
}
} // namespace

// The song player alone, block after block: with the index of the song's notes, as
// every published song has it, or scanning them.
static void runSequencer (benchmark::State& state, Song song, bool indexed)
{
    SongPlayer player;
    std::array<juce::MidiBuffer, 16> tracks;
    for (auto& t : tracks)
        t.ensureSize (12296);
    if (indexed)
        publishPlaybackSong (player, std::move (song));
    else
        player.song.publish (std::make_shared<Song> (std::move (song)));
    player.playing = true;
    const juce::MidiBuffer live;
    runTimed (state, [&] { renderSongBlock (player, live, tracks.data(), block, rate); });
}

// 16 tracks of 10,000 notes each, looping: with the index (argument 1) and scanning (0).
static void BM_SequencerAlone (benchmark::State& state)
{
    Song song;
    song.bars = 999;
    song.loop = true;
    song.loopStart = 0.0;
    song.loopEnd = 16.0;
    for (int t = 0; t < 16; ++t)
        for (int i = 0; i < 10000; ++i)
            song.notes[(size_t) t].push_back (makeNote (30 + (i * 7 + t) % 60, (i % 640) * 0.025, 0.1));
    runSequencer (state, std::move (song), state.range (0) != 0);
}
BENCHMARK (BM_SequencerAlone)->Arg (1)->Arg (0)->MinTime (0.2)->Unit (benchmark::kMicrosecond);

// 16 tracks of 1,000 notes in a loop shorter than one sample, which the player plays
// through as a loop of no length (the song is long enough to play on meanwhile).
static void BM_SequencerSubSampleLoop (benchmark::State& state)
{
    Song song;
    song.bars = 999;
    song.loop = true;
    song.loopStart = 0.0;
    song.loopEnd = 1.0e-5;
    for (int t = 0; t < 16; ++t)
        for (int i = 0; i < 1000; ++i)
            song.notes[(size_t) t].push_back (makeNote (30 + (i * 7 + t) % 60, i * 1.0e-9, 0.1));
    runSequencer (state, std::move (song), true);
}
BENCHMARK (BM_SequencerSubSampleLoop)->MinTime (0.2)->Unit (benchmark::kMicrosecond);

// 8 layers with chords of 4 to 6 voices and the default effects.
static void BM_TypicalMix (benchmark::State& state)
{
    MixBench b;
    for (int i = 1; i < 8; ++i)
        b.engine->addLayer();
    Song song;
    song.loop = true;
    song.loopEnd = 8.0;
    for (int t = 0; t < 8; ++t)
        for (int bar = 0; bar < 2; ++bar)
            for (int v = 0; v < 4 + t % 3; ++v)
                song.notes[(size_t) t].push_back (makeNote (45 + v * 4 + t, bar * 4.0, 3.5));
    b.start (song);
    runTimed (state, [&] { b.renderOne(); });
}
BENCHMARK (BM_TypicalMix)->MinTime (0.2)->Unit (benchmark::kMicrosecond);

// 16 layers x 16 voices x unison 7 of morphing 32-frame wavetables with filter
// envelopes; every effect on in every layer and bus chain; all sends and groups in use.
// Argument: the worker threads that help the rendering thread (0: it renders alone);
// the time is the wall time per block on the rendering thread.
static void BM_WorstCaseMix (benchmark::State& state)
{
    MixBench b;
    b.engine->setRenderWorkers ((int) state.range (0));
    std::vector<float> table (32 * 2048);
    for (size_t i = 0; i < table.size(); ++i)
    {
        const double phase = (double) (i % 2048) / 2048.0;
        const double frame = (double) (i / 2048);
        table[i] = (float) (std::sin (2.0 * juce::MathConstants<double>::pi * phase)
                            + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * phase * (2.0 + frame)));
    }
    for (int i = 1; i < 16; ++i)
        b.engine->addLayer();
    for (int i = 0; i < 16; ++i)
    {
        auto& l = b.engine->layer (i);
        makeWaveFrames (l.frames, table);
        setLayerParam (l, "unison", 7);
        setLayerParam (l, "morph", 0.0);
        setLayerParam (l, "morphend", 1.0);
        setLayerParam (l, "morphtime", 3.0);
        setLayerParam (l, "filter", 1);
        setLayerParam (l, "filterenv", 3.0);
        setLayerParam (l, "fsustain", 0.5);
        setLayerParam (l, "senda", 0.2);
        setLayerParam (l, "sendb", 0.2);
        setLayerParam (l, "sendc", 0.2);
        setLayerParam (l, "sendd", 0.2);
        setLayerParam (l, "output", 1 + i % 4);
        setLayerParam (l, "volume", 0.1);
        switchEveryEffectOn (l.effects);
    }
    for (auto& p : b.engine->sends)
        switchEveryEffectOn (p);
    for (auto& p : b.engine->groups)
        switchEveryEffectOn (p);
    switchEveryEffectOn (b.engine->masterEffects);
    b.start (chordSong (16, 16, 3.9));
    runTimed (state, [&] { b.renderOne(); });
}
BENCHMARK (BM_WorstCaseMix)->Arg (0)->Arg (4)->MinTime (0.5)->Unit (benchmark::kMicrosecond);

// 16 drum-kit layers, each hit on every sixteenth by several pieces.
static void BM_DenseDrums (benchmark::State& state)
{
    MixBench b;
    for (int i = 1; i < 16; ++i)
        b.engine->addLayer();
    Song song;
    song.loop = true;
    song.loopEnd = 8.0;
    for (int t = 0; t < 16; ++t)
    {
        setLayerParam (b.engine->layer (t), "source", 2);
        setLayerParam (b.engine->layer (t), "volume", 0.1);
        for (int step = 0; step < 32; ++step)
            for (int k = 0; k < 3; ++k)
                song.notes[(size_t) t].push_back (makeNote (35 + (step * 3 + k * 5 + t) % 47, step * 0.25, 0.2));
    }
    b.start (song);
    runTimed (state, [&] { b.renderOne(); });
}
BENCHMARK (BM_DenseDrums)->MinTime (0.3)->Unit (benchmark::kMicrosecond);

// The engine's own work: 16 active layers with nothing to play (layer loop, MIDI
// routing, buffers, pan, meters, chains with every effect off), with the sends' default
// effects running on silence (argument 0) or switched off (argument 1).
static void BM_EngineOverheadSilentLayers (benchmark::State& state)
{
    MixBench b;
    for (int i = 1; i < 16; ++i)
        b.engine->addLayer();
    if (state.range (0) != 0)
        for (auto& p : b.engine->sends)
            copyEffectParams (EffectParams(), p);
    b.start (Song());
    runTimed (state, [&] { b.renderOne(); });
}
BENCHMARK (BM_EngineOverheadSilentLayers)->Arg (0)->Arg (1)->MinTime (0.2)->Unit (benchmark::kMicrosecond);

// The audio clips of 16 tracks, two sounding on each, mixed into their layers' buffers,
// with the metronome clicking.
static void BM_AudioClipsAndMetronome (benchmark::State& state)
{
    SongPlayer player;
    std::array<juce::MidiBuffer, 16> tracks;
    for (auto& t : tracks)
        t.ensureSize (12296);
    auto sound = std::make_shared<AudioData>();
    sound->buffer.setSize (2, 48000 * 20);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < sound->buffer.getNumSamples(); ++i)
            sound->buffer.setSample (c, i, (float) std::sin (i * 0.01 * (c + 1)) * 0.2f);
    sound->sampleRate = 44100.0;
    Song song;
    song.bars = 16;
    song.loop = true;
    song.loopEnd = 32.0;
    for (int t = 0; t < 16; ++t)
        for (int k = 0; k < 2; ++k)
        {
            AudioClip clip;
            clip.start = k * 0.5;
            clip.length = 15.0;
            clip.fadeIn = 0.05f;
            clip.fadeOut = 0.05f;
            clip.stretch = k == 1;
            clip.sourceBpm = k == 1 ? 100.0 : 0.0;
            clip.sound = sound;
            song.audioClips[(size_t) t].push_back (clip);
        }
    publishPlaybackSong (player, std::move (song));
    player.playing = true;
    player.metronome = true;
    juce::AudioBuffer<float> layer (2, block), out (2, block);
    const juce::MidiBuffer live;
    runTimed (state, [&] {
        renderSongBlock (player, live, tracks.data(), block, rate);
        for (int t = 0; t < 16; ++t)
            renderAudioClips (player, t, layer.getWritePointer (0), layer.getWritePointer (1), 0, block);
        renderMetronome (player, out, 0, block, rate);
    });
}
BENCHMARK (BM_AudioClipsAndMetronome)->MinTime (0.2)->Unit (benchmark::kMicrosecond);

// The program's start with nothing playing: one layer, the sends' default effects (the
// reverb, the delay, the modulation and the Spool, whose hiss always sounds), with the
// worker threads given as the argument. The block's cost on the rendering thread.
static void BM_IdleDefaultEngine (benchmark::State& state)
{
    MixBench b;
    b.engine->setRenderWorkers ((int) state.range (0));
    b.start (Song());
    runTimed (state, [&] { b.renderOne(); });
}
BENCHMARK (BM_IdleDefaultEngine)->Arg (0)->Arg (4)->MinTime (0.3)->Unit (benchmark::kMicrosecond);

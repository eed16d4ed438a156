// Cost of saving and opening a full project: 16 layers of 32 hand-drawn wave frames each
// and 10,000 notes on each of their tracks. The autosave and the unsaved-changes check build
// this text on the message thread, so it must stay well below a stutter (300 ms).
#include <benchmark/benchmark.h>
#include "engine/SoundEngine.h"
#include "engine/synth/WaveFrames.h"
#include "files/ProjectFile.h"
#include "model/Song.h"
#include "model/Tuning.h"
#include "files/ClipFiles.h"
#include "model/AudioFileLoading.h"
#include "tests/support/ProjectRig.h"
#include "tests/support/TestPluginHost.h"
#include "tests/support/TestSoundFiles.h"

namespace
{
struct FullProject : ProjectRig
{
    juce::File file = juce::File::createTempFile (".sorvelin");

    FullProject()
    {
        juce::Random random (7);
        while (engine.addLayer() >= 0) {}
        for (int slot = 0; slot < 16; ++slot)
        {
            std::vector<float> samples ((size_t) (32 * waveFrameSize));
            for (auto& s : samples)
                s = random.nextFloat() * 2.0f - 1.0f;
            makeWaveFrames (engine.layer (slot).frames, samples);

            auto& notes = song.notes[(size_t) slot];
            for (int i = 0; i < 10000; ++i)
                notes.push_back ({ 36 + random.nextInt (48), i * 0.25, 0.2 + random.nextDouble(), random.nextFloat(), false });
        }
        song.bars = 999;
    }

    ~FullProject() { file.deleteFile(); }
};

void BM_SaveFullProject (benchmark::State& state)
{
    FullProject p;
    for (auto _ : state)
        benchmark::DoNotOptimize (saveProjectText (p.file, p.engine, p.tuning, p.song));
    state.counters["MB"] = (double) p.file.getSize() / 1.0e6;
}

// The unsaved-changes check and the autosave comparison build the text alone.
void BM_FullProjectText (benchmark::State& state)
{
    FullProject p;
    for (auto _ : state)
        benchmark::DoNotOptimize (songFileToJson (p.engine, p.tuning, p.song));
}

// The save of the window (the clips' sounds gathered beside the project, then the text)
// of the full project with a sound clip and a plugin effect on every track and a plugin
// instrument on the first: after the first save the sounds are all beside it already.
void BM_SaveFullProjectWithClipsAndPlugins (benchmark::State& state)
{
    FullProject p;
    testplugins::ScopedHost plugins;
    testsound::ScratchFolder folder;
    AudioCache cache;
    testplugins::install (p.engine.layer (0).instrument, plugins.make (testplugins::dcSynth));
    for (int slot = 0; slot < 16; ++slot)
    {
        const auto sound = folder.file ("Loop " + juce::String (slot) + ".wav");
        testsound::writeSound (sound, testsound::sines ({ 110.0 * (slot + 1), 220.0 }, 48000.0, 48000), 48000.0);
        AudioClip clip;
        clip.path = sound.getFullPathName();
        clip.start = slot * 4.0;
        clip.length = 1.0;
        juce::String error;
        clip.sound = loadAudioData (sound, error);
        p.song.audioClips[(size_t) slot].push_back (clip);
        testplugins::install (p.engine.layer (slot).effectSlots[0], plugins.make (testplugins::halfGain));
    }
    const auto project = folder.file ("Full.sorvelin");
    for (auto _ : state)
    {
        collectClipFiles (p.song, project, cache);
        benchmark::DoNotOptimize (saveProjectText (project, p.engine, p.tuning, p.song));
    }
    state.counters["MB"] = (double) project.getSize() / 1.0e6;
}

// The unsaved-changes check as the window makes it: the text built once, only its digest kept.
void BM_FullProjectDigest (benchmark::State& state)
{
    FullProject p;
    for (auto _ : state)
        benchmark::DoNotOptimize (songFileDigest (p.engine, p.tuning, p.song));
}

void BM_OpenFullProject (benchmark::State& state)
{
    FullProject p;
    saveProjectText (p.file, p.engine, p.tuning, p.song);
    juce::String error;
    for (auto _ : state)
        benchmark::DoNotOptimize (loadSongFile (p.file, p.engine, p.tuning, p.song, error));
}
} // namespace

BENCHMARK (BM_SaveFullProject)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_SaveFullProjectWithClipsAndPlugins)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_FullProjectText)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_FullProjectDigest)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_OpenFullProject)->Unit (benchmark::kMillisecond)->Iterations (3);

// The cost of exporting a three-minute song of eight layers, to WAV and to MP3, as a
// share of real time on the wall clock (the MP3 encoder runs on a thread of its own);
// rt% below 2.5 is the 40-times-faster-than-real-time goal.
#include "bench/RealTime.h"
#include "engine/export/ExportRender.h"
#include "engine/playback/SongPlayer.h"
#include "engine/SoundEngine.h"
#include "model/KeyFrequencyTable.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "tests/support/ExportRig.h"
#include "tests/support/TestPluginHost.h"
#include <array>

namespace
{
// The export's host as the program's main component serves it, with a three-minute song.
struct BenchExportHost : ExportRig
{
    explicit BenchExportHost (bool busyBuses) : ExportRig (48000.0, ! busyBuses)
    {
        // 90 bars at 120 bpm: three minutes. Eight layers, each playing a note on every
        // beat in its own register, the first two into the reverb and echo sends.
        song.bars = 90;
        for (int layer = 0; layer < 8; ++layer)
        {
            const int slot = layer == 0 ? 0 : engine->addLayer();
            if (layer < 2)
                setLayerParam (engine->layer (slot), layer == 0 ? "senda" : "sendb", 0.3);
            for (int beat = 0; beat < song.bars * song.beatsPerBar; ++beat)
                song.notes[(size_t) slot].push_back ({ 36 + layer * 5 + (beat % 4) * 2, (double) beat, 0.9, 0.7f, false });
        }
    }
};

// Argument: the worker threads that help the export's thread render each block.
void exportSong (benchmark::State& state, const char* extension, bool busyBuses = true)
{
    // Without busy buses, sends C and D, unused by this song, have their modulation and
    // Spool switched off.
    BenchExportHost host (busyBuses);
    host.engine->setRenderWorkers ((int) state.range (0));
    host.engine->prepareEngine (48000.0, 4096);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("sorvelin-export-bench", extension);
    double seconds = 0.0;

    for (auto _ : state)
    {
        juce::String error;
        if (! startExport (host, file, false, error))
            state.SkipWithError (error.toRawUTF8());
        seconds = 180.0; // the song; its tail adds little
    }

    file.deleteFile();
    reportRealTimeShare (state, seconds);
}

// The same song exported as one WAV file per track, into a folder of its own; the share
// of real time is per file, to set beside the mix's.
void exportEachTrack (benchmark::State& state)
{
    BenchExportHost host (true);
    host.engine->setRenderWorkers ((int) state.range (0));
    host.engine->prepareEngine (48000.0, 4096);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sorvelin-export-bench", "");
    folder.createDirectory();
    double seconds = 0.0;

    for (auto _ : state)
    {
        juce::String error;
        if (! startExport (host, folder.getChildFile ("Song.wav"), true, error))
            state.SkipWithError (error.toRawUTF8());
        const int files = folder.getNumberOfChildFiles (juce::File::findFiles);
        if (files != 8)
            state.SkipWithError ("the export did not write one file per track");
        seconds = 180.0 * files;
    }

    folder.deleteRecursively();
    reportRealTimeShare (state, seconds);
}
} // namespace

static void BM_ExportThreeMinutesEightLayersWav (benchmark::State& state) { exportSong (state, ".wav"); }
static void BM_ExportThreeMinutesEightLayersMp3 (benchmark::State& state) { exportSong (state, ".mp3"); }
// The same song with the two sends it does not use switched off.
static void BM_ExportThreeMinutesEightLayersWavSendsCDOff (benchmark::State& state) { exportSong (state, ".wav", false); }
BENCHMARK (BM_ExportThreeMinutesEightLayersWavSendsCDOff)->Arg (0)->Arg (4)->Arg (RenderWorkers::defaultWorkerCount())->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ExportThreeMinutesEightLayersWav)->Arg (0)->Arg (4)->Arg (RenderWorkers::defaultWorkerCount())->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
static void BM_ExportThreeMinutesEightLayersWavEachTrack (benchmark::State& state) { exportEachTrack (state); }
BENCHMARK (BM_ExportThreeMinutesEightLayersWavEachTrack)->Arg (0)->Arg (4)->Arg (RenderWorkers::defaultWorkerCount())->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ExportThreeMinutesEightLayersMp3)->Arg (0)->Arg (4)->Arg (RenderWorkers::defaultWorkerCount())->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

// The same song with plugins: Half Gain (a test VST3) after every layer's chain and, where
// Debian's zam-plugins are installed, ZamComp on two layers, ZamTube on a third and ZamDelay
// on the master. Argument: the device block the engine is prepared for, whose length its
// plugins are prepared for and play (an export block of 1024 reaches them in pieces), and
// the worker threads that help.
static void BM_ExportThreeMinutesEightLayersWavWithPlugins (benchmark::State& state)
{
    testplugins::ScopedHost plugins;
    const bool zam = juce::File ("/usr/lib/vst3/ZamComp.vst3").exists();
    if (zam)
        plugins.host().scanFolder ("/usr/lib/vst3");

    BenchExportHost host (true);
    host.engine->setRenderWorkers ((int) state.range (1));
    host.engine->prepareEngine (48000.0, 4096, (int) state.range (0));
    const auto order = host.engine->layerOrder();
    for (size_t i = 0; i < order.size(); ++i)
    {
        auto& slots = host.engine->layer (order[i]).effectSlots;
        testplugins::install (slots[0], plugins.make (testplugins::halfGain));
        if (zam && i < 3)
            testplugins::install (slots[1], plugins.make (i < 2 ? "ZamComp" : "ZamTube"));
    }
    if (zam)
        testplugins::install (host.engine->busPlugins[0][0], plugins.make ("ZamDelay"));

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("sorvelin-export-bench", ".wav");
    for (auto _ : state)
    {
        juce::String error;
        if (! startExport (host, file, false, error))
            state.SkipWithError (error.toRawUTF8());
    }
    file.deleteFile();
    reportRealTimeShare (state, 180.0);
}
BENCHMARK (BM_ExportThreeMinutesEightLayersWavWithPlugins)->ArgsProduct ({ { 4096, 1024, 256, 64 }, { 0, RenderWorkers::defaultWorkerCount() } })->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

// Silencing the engine between two files of an export, voices, chains and everything
// that runs on by itself back at its start. Worst case: all 16 layers in use and the
// Spool of every chain on, so that all 25 tapes are wiped. The goal is under 10 ms.
static void BM_ClearEngineSoundBetweenFilesEveryTapeOn (benchmark::State& state)
{
    ExportRig host;
    auto& engine = *host.engine;
    while (engine.addLayer() >= 0) {}
    for (int slot = 0; slot < SoundEngine::numSlots; ++slot)
        setEffectParam (engine.layer (slot).effects, "spool_on", 1);
    setEffectParam (engine.masterEffects, "spool_on", 1);
    for (int bus = 0; bus < 4; ++bus)
    {
        setEffectParam (engine.sends[(size_t) bus], "spool_on", 1);
        setEffectParam (engine.groups[(size_t) bus], "spool_on", 1);
    }
    engine.ensureSpoolTapes();

    for (auto _ : state)
        clearEngineSound (engine);
}
BENCHMARK (BM_ClearEngineSoundBetweenFilesEveryTapeOn)->Unit (benchmark::kMillisecond);

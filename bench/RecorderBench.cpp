// The demo recorder's cost: a whole 10 s demo at 30 fps in a 1400 x 900 window, its
// frames and sound made (before the encoder runs), and one frame of it.
#include <benchmark/benchmark.h>
#include "app/MainComponent.h"
#include "app/MainRecorderHost.h"
#include "recorder/Recorder.h"

namespace
{
// A demo that keeps the window busy: notes, a held drone, page changes and slider moves,
// 9.4 s of steps and the 0.6 s tail.
const char* const demoScript = "click fxtab\nplay C4 0.5\nplay E4 0.5\nset master 0.4 1\nclick voicetab\n"
                               "hold on\nwait 1\nplay G4 1\nhold off\nclick mastertab\nset bend 0.5 0.5\n"
                               "wait 0.8\n";

// The same length on the Sequencer page: notes drawn and dragged, the loop and bars set,
// the playing song, the arrangement and a drag on its lane; 9.4 s of steps and the tail.
const char* const editorScript = "click seqtab\naddnote C4 0 1\naddnote E4 1 1\naddnote G4 2 2\n"
                                 "rolldrag G4 2.5 A4 4.5\nkey ctrl+a\ntranspose 12\nsetloop 0 8\n"
                                 "click seqplay\nwait 0.65\nbar duplicate 1\nclick arrangeview\n"
                                 "lanedrag 0.5 4.5 alt\nselectall\nwait 0.5\n";

struct DemoRun
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("sorvelin-bench-demo", "", false);
    MainComponent main { false };
    MainRecorderHost host { main };
    std::unique_ptr<Recorder> recorder;

    explicit DemoRun (const char* script = demoScript)
    {
        folder.createDirectory();
        folder.getChildFile ("demo.txt").replaceWithText (script);
        main.setSize (1400, 900);
        RecorderSettings settings;
        settings.scriptFile = folder.getChildFile ("demo.txt");
        settings.videoFile = folder.getChildFile ("demo.mp4");
        recorder = std::make_unique<Recorder> (host, settings);
        juce::String error;
        if (! recorder->loadScript (error) || ! recorder->start (error))
            throw std::runtime_error (error.toStdString());
        recorder->stopTimer();
    }
    ~DemoRun() { folder.deleteRecursively(); }
};
} // namespace

// Target: under 60 s for the whole demo.
void recordTenSeconds (benchmark::State& state, const char* script)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        DemoRun run (script);
        state.ResumeTiming();
        while (run.recorder->makeFrame()) {}
        run.recorder->waitForFrameFiles();
        state.PauseTiming();
        state.counters["frames"] = run.recorder->frameIndex;
        state.counters["sound ms"] = run.recorder->audioMs;
        state.counters["picture ms"] = run.recorder->drawMsTotal;
        state.counters["worst frame ms"] = run.recorder->drawMsWorst;
        state.ResumeTiming();
    }
}
void recordTenSecondDemo (benchmark::State& state) { recordTenSeconds (state, demoScript); }
BENCHMARK (recordTenSecondDemo)->Unit (benchmark::kSecond)->Iterations (1);

void recordTenSecondEditorDemo (benchmark::State& state) { recordTenSeconds (state, editorScript); }
BENCHMARK (recordTenSecondEditorDemo)->Unit (benchmark::kSecond)->Iterations (1);

void recordOneFrame (benchmark::State& state)
{
    DemoRun run;
    for (auto _ : state)
        if (! run.recorder->makeFrame())
        {
            state.PauseTiming();
            run.recorder->frameIndex = 0;
            run.recorder->samplesRendered = 0;
            state.ResumeTiming();
        }
}
BENCHMARK (recordOneFrame)->Unit (benchmark::kMillisecond);

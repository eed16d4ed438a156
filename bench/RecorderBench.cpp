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

struct DemoRun
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("sorvelin-bench-demo", "", false);
    MainComponent main { false };
    MainRecorderHost host { main };
    std::unique_ptr<Recorder> recorder;

    DemoRun()
    {
        folder.createDirectory();
        folder.getChildFile ("demo.txt").replaceWithText (demoScript);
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
void recordTenSecondDemo (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        DemoRun run;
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
BENCHMARK (recordTenSecondDemo)->Unit (benchmark::kSecond)->Iterations (1);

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

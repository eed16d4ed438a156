// The heavy paints of the main window with the software renderer, and what the window
// costs the message thread while it is shown and nothing plays.
#include <benchmark/benchmark.h>
#include <atomic>
#include <cmath>
#include <thread>
#include "panels/LevelMeter.h"
#include "app/MainComponent.h"
#include "pages/RecordingView.h"
#include "app/Scope.h"
#include "platform/ThreadCpuClock.h"

namespace juce
{
// The framework's own message wait (what its application loop runs): it sleeps until an
// event comes. runDispatchLoopUntil instead polls every millisecond, which alone costs
// a few percent of a core and would hide what the window itself costs.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void paintInto (juce::Component& c, juce::Image& image)
{
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
}

// A scope showing a steady tone, as it does while a note is held.
void scopePaint (benchmark::State& state)
{
    Scope scope;
    scope.setBounds (0, 0, 400, 200);
    std::vector<float> tone (4096);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.4f * std::sin (0.031f * (float) i) + 0.1f * std::sin (0.17f * (float) i);
    scope.pushSamples (tone.data(), (int) tone.size());
    juce::Image image (juce::Image::ARGB, 400, 200, true);
    for (auto _ : state)
        paintInto (scope, image);
}
BENCHMARK (scopePaint)->Unit (benchmark::kMicrosecond);

void levelMeterPaint (benchmark::State& state)
{
    LevelMeter meter;
    meter.setBounds (0, 0, 44, 300);
    meter.setLevels (0.5f, 0.3f);
    juce::Image image (juce::Image::ARGB, 44, 300, true);
    for (auto _ : state)
        paintInto (meter, image);
}
BENCHMARK (levelMeterPaint)->Unit (benchmark::kMicrosecond);

// The Capture page's view of a full 60 s recording at 48 kHz while it plays back: the
// overview is measured once per recording and width (first), then only drawn (again).
void recordingViewPaint (benchmark::State& state)
{
    AudioData recording;
    recording.buffer.setSize (2, 60 * 48000);
    for (int i = 0; i < recording.buffer.getNumSamples(); ++i)
        recording.buffer.setSample (0, i, 0.5f * std::sin (0.01f * (float) i) * std::sin (0.00001f * (float) i));
    recording.sampleRate = 48000.0;
    recording.name = "take";

    RecordingView view;
    view.setBounds (0, 0, 800, 300);
    view.recording = &recording;
    view.cycleStart = 100000;
    view.cyclePeriod = 109.1;
    view.cycleCount = 4;
    juce::Image image (juce::Image::ARGB, 800, 300, true);
    const bool remeasure = state.range (0) != 0;
    for (auto _ : state)
    {
        if (remeasure)
            view.recordingChanged();
        view.playPosition += 1600.0;
        paintInto (view, image);
    }
}
BENCHMARK (recordingViewPaint)->Unit (benchmark::kMicrosecond)->ArgName ("first")->Arg (1)->Arg (0);

// The whole window repainted at 1400 x 900 on each page: every child, as after a page
// switch (the target is under 16 ms).
void mainWindowPaint (benchmark::State& state)
{
    MainComponent main (false);
    main.setSize (1400, 900);
    main.showPage ((int) state.range (0));
    juce::Image image (juce::Image::RGB, 1400, 900, true);
    for (auto _ : state)
        paintInto (main, image);
    state.counters["fps"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (mainWindowPaint)->Unit (benchmark::kMillisecond)->MinTime (1.0)->ArgName ("page")->DenseRange (0, 5);

// One timer tick's live views while nothing sounds: the queues hold silence, so nothing
// is repainted.
void idleLiveViewsTick (benchmark::State& state)
{
    MainComponent main (false);
    juce::AudioBuffer<float> buffer (2, 512);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int b = 0; b < 3; ++b)   // what the device renders between two ticks
            main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
        state.ResumeTiming();
        main.refreshLiveViews();
    }
}
BENCHMARK (idleLiveViewsTick)->Unit (benchmark::kMicrosecond);

// The window on screen for three seconds with a device thread rendering silence: the
// message thread's processor time as a share of one core ("cpu%"), with the window's 33 ms
// tick (1) and without it (0). Without it what remains is the framework's own: on Linux
// JUCE 7 wakes every window at the display's refresh rate (100 Hz where the display names
// none, as under Xvfb) to flush its repaints.
void idleWindowOnScreen (benchmark::State& state)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("needs an X display (run under xvfb-run)");
        return;
    }
    MainComponent main (false);
    juce::DocumentWindow window ("Sorvelin idle", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (&main, true);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    std::atomic<bool> running { true };
    std::thread device ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        while (running)
        {
            main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
            std::this_thread::sleep_for (std::chrono::microseconds (10667));
        }
    });

    struct Tick : juce::Timer
    {
        MainComponent& main;
        explicit Tick (MainComponent& m) : main (m) {}
        void timerCallback() override { main.tick(); }
    } tick (main);
    if (state.range (0) != 0)
        tick.startTimer (33);

    double share = 0.0;
    for (auto _ : state)
    {
        const double cpu0 = threadCpuSeconds();
        const double wall0 = juce::Time::getMillisecondCounterHiRes();
        while (juce::Time::getMillisecondCounterHiRes() - wall0 < 3000.0)
            juce::dispatchNextMessageOnSystemQueue (false);
        share = (threadCpuSeconds() - cpu0) / ((juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0);
    }
    tick.stopTimer();
    running = false;
    device.join();
    window.clearContentComponent();
    state.counters["cpu%"] = share * 100.0;
}
BENCHMARK (idleWindowOnScreen)->Unit (benchmark::kMillisecond)->Iterations (1)->Arg (0)->Arg (1);
} // namespace

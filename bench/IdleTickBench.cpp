// The window's 33 ms timer tick while nothing plays, on each page and with each side
// panel open, with the paint of what the tick marked for repainting: what the message
// thread spends on the window by itself. Headless: the window's top component records
// the areas its children ask to repaint, and the bench paints those into an image as the
// display would. "core%" is the tick and its paint 30 times a second, as a share of one
// core; "px" the pixels a tick repaints.
#include <benchmark/benchmark.h>
#include "app/MainComponent.h"
#include "tests/support/RepaintRecorder.h"
#include <functional>

namespace
{
struct Scene
{
    const char* name;
    std::function<void (MainComponent&)> show;
};

const std::vector<Scene>& scenes()
{
    static const std::vector<Scene> all {
        { "Voice", [] (MainComponent& m) { m.showPage (MainComponent::voicePage); } },
        { "Layer effects", [] (MainComponent& m) { m.showPage (MainComponent::layerEffectsPage); } },
        { "Master effects", [] (MainComponent& m) { m.showPage (MainComponent::masterEffectsPage); } },
        { "Tuning", [] (MainComponent& m) { m.showPage (MainComponent::tuningPage); } },
        { "Capture", [] (MainComponent& m) { m.showPage (MainComponent::capturePage); } },
        { "Sequencer, piano roll", [] (MainComponent& m) { m.showPage (MainComponent::sequencerPage); } },
        { "Sequencer, arrangement", [] (MainComponent& m) { m.showPage (MainComponent::sequencerPage); m.sequencer.toggleView(); } },
        { "Sequencer, step grid", [] (MainComponent& m) { m.showPage (MainComponent::sequencerPage); m.sequencer.toggleSteps(); } },
        { "Sequencer, mixer", [] (MainComponent& m) { m.showPage (MainComponent::sequencerPage); m.sequencer.toggleMixer(); } },
        { "Sequencer, library", [] (MainComponent& m) {
              m.showPage (MainComponent::sequencerPage);
              m.showSidePanel (m.libraryPanel, m.libraryButton, true); } },
        { "Sequencer, sounds", [] (MainComponent& m) {
              m.showPage (MainComponent::sequencerPage);
              m.showSidePanel (m.soundsPanel, m.soundsButton, true); } },
        { "Voice, library", [] (MainComponent& m) { m.showSidePanel (m.libraryPanel, m.libraryButton, true); } },
        { "Voice, sounds", [] (MainComponent& m) { m.showSidePanel (m.soundsPanel, m.soundsButton, true); } },
    };
    return all;
}

void idleTickWithPaint (benchmark::State& state)
{
    const auto& scene = scenes()[(size_t) state.range (0)];
    state.SetLabel (scene.name);
    MainComponent main (false);
    main.setSize (1400, 900);
    main.setVisible (true);
    auto* recorder = new RepaintRecorder();
    main.setCachedComponentImage (recorder);
    scene.show (main);

    juce::Image image (juce::Image::RGB, 1400, 900, true);
    juce::AudioBuffer<float> buffer (2, 512);
    const auto paintMarked = [&]
    {
        juce::Graphics g (image);
        if (g.reduceClipRegion (recorder->areas))
            main.paintEntireComponent (g, true);
        recorder->areas.clear();
    };
    const auto tick = [&]
    {
        for (int b = 0; b < 3; ++b)   // what the device renders between two ticks
            main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
        main.tick();
    };
    // Settled: the first ticks and paints after the scene opened, its posted messages run.
    for (int i = 0; i < 30; ++i)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        tick();
        paintMarked();
    }

    double pixels = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int b = 0; b < 3; ++b)
            main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
        state.ResumeTiming();
        main.tick();
        for (const auto& r : recorder->areas)
            pixels += (double) r.getIntersection (main.getLocalBounds()).getWidth() * r.getIntersection (main.getLocalBounds()).getHeight();
        paintMarked();
    }
    state.counters["px"] = benchmark::Counter (pixels, benchmark::Counter::kAvgIterations);
    // 30 ticks a second: the tick's seconds times 30, in percent.
    state.counters["core%"] = benchmark::Counter ((double) state.iterations() / 3000.0,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    main.setCachedComponentImage (nullptr);
}
BENCHMARK (idleTickWithPaint)->DenseRange (0, 12)->Unit (benchmark::kMicrosecond)->MinTime (0.3);
} // namespace

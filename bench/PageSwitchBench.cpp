// Switching between the pages in the window (the target is under 30 ms a switch, with the
// layout and paint that follow), and opening the Audio and MIDI dialog (under 300 ms).
#include <benchmark/benchmark.h>
#include "app/MainComponent.h"

namespace
{
void pageSwitchWithPaint (benchmark::State& state)
{
    MainComponent main (false);
    main.setSize (1400, 900);
    const int pages[] = { MainComponent::voicePage, MainComponent::layerEffectsPage, MainComponent::masterEffectsPage,
                          MainComponent::sequencerPage };
    int next = 0;
    for (auto _ : state)
    {
        main.showPage (pages[next++ % 4]);
        auto image = main.createComponentSnapshot (main.getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image.getWidth());
    }
}
BENCHMARK (pageSwitchWithPaint)->Unit (benchmark::kMillisecond)->MinTime (0.3);

// The dialog's selector built over the window's device manager with its devices listed.
void audioMidiSelector (benchmark::State& state)
{
    juce::AudioDeviceManager devices;
    devices.initialise (2, 2, nullptr, true);
    for (auto _ : state)
    {
        juce::AudioDeviceSelectorComponent selector (devices, 0, 2, 0, 2, true, false, true, false);
        selector.setSize (520, 460);
        auto image = selector.createComponentSnapshot (selector.getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image.getWidth());
    }
}
BENCHMARK (audioMidiSelector)->Unit (benchmark::kMillisecond)->MinTime (0.3);
} // namespace

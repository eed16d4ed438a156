// The shell's costs: building the main component (part of the start-up time) and one
// device block through its audio callback as a share of real time.
#include <benchmark/benchmark.h>
#include "bench/RealTime.h"
#include "app/MainComponent.h"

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
} // namespace

// Controller messages applied through 128 links: a 512-sample block full of them (one
// message a sample), as a share of real time. The block's events are read back each time
// too, so the queue never fills and every message costs its whole way.
#include <benchmark/benchmark.h>
#include "bench/RealTime.h"
#include "engine/SoundEngine.h"
#include "files/MidiLinks.h"
#include "model/KeyFrequencyTable.h"

namespace
{
void applyMidiLinksFullBlock (benchmark::State& state)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    MidiLinks links;
    const std::vector<LinkKnob> knobs { { "cutoff", false, 0, { 20.0, 20000.0, 0.0, 0.3 } },
                                        { "delay_mix", false, 1, { 0.0, 1.0 } },
                                        { "reverb_mix", true, 2, { 0.0, 1.0 } } };
    std::vector<MidiLink> song;
    for (int cc = 0; cc < 128; ++cc)
        song.push_back (cc % 3 == 2 ? MidiLink { cc, -1 - cc % 9, "reverb_mix", true }
                                    : MidiLink { cc, cc % 16, cc % 3 == 0 ? "cutoff" : "delay_mix", cc % 3 == 1 });
    links.rebuild (song, knobs);

    constexpr int blockSize = 512;
    juce::MidiBuffer midi;
    for (int i = 0; i < blockSize; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1 + i % 16, i % 128, (i * 7) % 128), i);
    int seen = 0;
    const std::function<void (const LinkEvent&)> count = [&seen] (const LinkEvent&) { ++seen; };
    for (auto _ : state)
    {
        links.apply (midi, engine);
        links.readEvents (count);
    }
    benchmark::DoNotOptimize (seen);
    reportRealTimeShare (state, blockSize / SoundEngine::defaultSampleRate);
}
BENCHMARK (applyMidiLinksFullBlock)->MinTime (0.2)->Unit (benchmark::kMicrosecond);
} // namespace

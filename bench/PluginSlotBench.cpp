// The cost of a plugin slot around its plugin, per layer and block of 256 samples at 48 kHz,
// as a share of real time: the lock try, the scratch view, the slot's own copy of the
// block's MIDI and the channel copies. The plugin is an in-process test plugin, so the
// figure is the slot's cost plus a plugin that does almost nothing.
#include "bench/RealTime.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginSlot.h"
#include "tests/plugins/TestPlugin.h"
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

// Arg: the MIDI events in each block (a busy track has a few; 128 is a dense controller sweep).
void BM_PluginSlotInstrumentWithMidi (benchmark::State& state)
{
    PluginSlot slot;
    slot.prepare (rate, block);
    std::unique_ptr<juce::AudioPluginInstance> plugin = std::make_unique<TestPlugin> (0, 2, 0.5f);
    PluginHost::installPluginInstance (slot, plugin);

    juce::MidiBuffer midi;
    for (int i = 0; i < (int) state.range (0); ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), (i * 2) % block);
    std::vector<float> left (block), right (block);

    for (auto _ : state)
    {
        slot.renderInstrument (left.data(), right.data(), block, midi);
        benchmark::DoNotOptimize (left.data());
    }
    reportRealTimeShare (state, block / rate);
}

// An effect, per block of 256 samples. Arg: its channels, 1 (the mono average in, the one
// output to both sides) or 2.
void BM_PluginSlotEffect (benchmark::State& state)
{
    const int channels = (int) state.range (0);
    PluginSlot slot;
    slot.prepare (rate, block);
    std::unique_ptr<juce::AudioPluginInstance> plugin = std::make_unique<TestPlugin> (channels, channels, 0.5f);
    PluginHost::installPluginInstance (slot, plugin);
    std::vector<float> left (block, 0.25f), right (block, -0.25f);

    for (auto _ : state)
    {
        slot.processEffect (left.data(), right.data(), block);
        benchmark::DoNotOptimize (left.data());
    }
    reportRealTimeShare (state, block / rate);
}
} // namespace

BENCHMARK (BM_PluginSlotEffect)->Arg (1)->Arg (2)->MinTime (0.2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PluginSlotInstrumentWithMidi)->Arg (0)->Arg (8)->Arg (128)->MinTime (0.2)->Unit (benchmark::kMicrosecond);

// The window's share of the MIDI links: the table built again (with every publish of the
// whole song) for 128 links, and the timer's tick that shows what 128 controllers moved.
#include <benchmark/benchmark.h>
#include "app/MainComponent.h"

namespace
{
// 128 links: Voice page knobs of the 16 layers, Layer effects knobs and bus knobs.
void linkEverything (MainComponent& main)
{
    main.song.midiLinks.clear();
    for (int cc = 0; cc < 128; ++cc)
        main.song.midiLinks.push_back (cc % 3 == 0   ? MidiLink { cc, cc % 16, "cutoff", false }
                                       : cc % 3 == 1 ? MidiLink { cc, cc % 16, "delay_mix", true }
                                                     : MidiLink { cc, -1 - cc % 9, "reverb_mix", true });
    main.rebuildLinkTable();
}

// Each round changes one link, so every call builds and publishes a whole new table.
void linkTableRebuild (benchmark::State& state)
{
    MainComponent main (false);
    linkEverything (main);
    for (auto _ : state)
    {
        main.song.midiLinks[0].track ^= 1;
        main.rebuildLinkTable();
    }
}
BENCHMARK (linkTableRebuild)->Unit (benchmark::kMicrosecond)->MinTime (0.2);

// A publish of the whole song whose links did not change (the usual edit): the table stays.
void linkTableKept (benchmark::State& state)
{
    MainComponent main (false);
    linkEverything (main);
    for (auto _ : state)
        main.rebuildLinkTable();
}
BENCHMARK (linkTableKept)->Unit (benchmark::kMicrosecond)->MinTime (0.2);

// The timer's tick after a block that moved all 128 linked controllers: the knobs of the
// layer and of the bus filled again once each (the mixer hidden, not recording).
void linkEventsTick (benchmark::State& state)
{
    MainComponent main (false);
    main.setBounds (0, 0, 1400, 900);
    linkEverything (main);
    juce::MidiBuffer midi;
    for (int cc = 0; cc < 128; ++cc)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, cc), cc);
    for (auto _ : state)
    {
        state.PauseTiming();
        main.links.apply (midi, main.engine);
        state.ResumeTiming();
        main.completeMidiLearn();
    }
}
BENCHMARK (linkEventsTick)->Unit (benchmark::kMicrosecond)->MinTime (0.2);
} // namespace

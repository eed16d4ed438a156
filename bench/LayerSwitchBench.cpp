// What the window does when the user switches layers or turns a knob: every bound control
// filled from the new layer, its frame shown and the list redrawn; and one knob step, with
// its sound-undo merge, as far as the setting the audio thread reads.
#include <benchmark/benchmark.h>
#include "app/MainComponent.h"
#include "model/LayerParamKeys.h"

namespace
{
// Two layers with different settings and four wave frames each, switched back and forth.
void layerSwitch (benchmark::State& state)
{
    MainComponent main (false);
    main.setBounds (0, 0, 1400, 900);
    const int first = main.engine.layerOrder().front();
    const int second = main.engine.addLayer();
    setLayerParam (main.engine.layer (second), "cutoff", 400.0);
    for (int slot : { first, second })
    {
        main.selectLayer (slot);
        for (int f = 0; f < 3; ++f)
            main.addWaveFrame();
    }
    bool toSecond = true;
    for (auto _ : state)
    {
        main.selectLayer (toSecond ? second : first);
        toSecond = ! toSecond;
    }
    state.counters["controls"] = (double) main.controls.bindings().size();
}
BENCHMARK (layerSwitch)->Unit (benchmark::kMicrosecond)->MinTime (0.2);

// Only the bound controls of the layer, as a switch fills them.
void refreshBoundLayerControls (benchmark::State& state)
{
    MainComponent main (false);
    main.setBounds (0, 0, 1400, 900);
    for (auto _ : state)
        main.controls.refreshBoundControls (false);
}
BENCHMARK (refreshBoundLayerControls)->Unit (benchmark::kMicrosecond)->MinTime (0.2);

// A knob dragged: each step writes the setting and merges into the step already taken.
void knobStep (benchmark::State& state)
{
    MainComponent main (false);
    main.setBounds (0, 0, 1400, 900);
    auto& cutoff = *main.controls.find ("cutoff")->slider;
    double value = 500.0;
    for (auto _ : state)
    {
        value = value > 5000.0 ? 500.0 : value + 7.0;
        cutoff.setValue (value, juce::sendNotificationSync);
    }
    state.counters["undoSteps"] = (double) main.soundUndo.undoList().size();
}
BENCHMARK (knobStep)->Unit (benchmark::kMicrosecond)->MinTime (0.2);
} // namespace

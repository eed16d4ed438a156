// What the window does after an action that replaces or restores state, at 1400 x 900
// with sixteen layers, the Master effects page shown and the Spool panel open (the target
// is under 5 ms on the message thread): the full refresh that follows the start, an opened
// project, New and a MIDI import (every page's bound controls, the master slider, the bus
// box, the Tuning page, the layer list and the open panels), and a sound undo and redo of a
// bus step and of a layer step with what they refresh.
#include <benchmark/benchmark.h>
#include "app/MainComponent.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"

namespace
{
// A window with every layer slot in use, each with its own settings, and the Master
// effects page with the Spool panel open over it.
struct FullWindow
{
    MainComponent main { false };

    FullWindow()
    {
        main.setBounds (0, 0, 1400, 900);
        while (main.engine.addLayer() >= 0) {}
        for (int slot : main.engine.layerOrder())
        {
            auto& layer = main.engine.layer (slot);
            layer.name = "Layer of slot " + juce::String (slot);
            setLayerParam (layer, "cutoff", 200.0 + 100.0 * slot);
            setEffectParam (layer.effects, "reverb_on", slot % 2);
        }
        setEffectParam (main.engine.masterEffects, "spool_on", 1);
        main.refreshLayerList();
        main.showPage (MainComponent::masterEffectsPage);
        main.toggleSpoolPanel();
    }
};

// Each pass shows another state, as an opened project would: the master's settings, the
// tuning and the edited layer swap between two, so every control takes a new value.
void fullRefreshAfterReplace (benchmark::State& state)
{
    FullWindow window;
    auto& main = window.main;
    EffectParams masters[2];
    for (auto [key, value] : { std::pair<const char*, double> { "eq_on", 1 }, { "eq_low", 6 }, { "crush_on", 1 },
                               { "crush_bits", 2 }, { "comp_on", 1 }, { "limit_on", 1 }, { "dist_type", 2 },
                               { "reverb_size", 0.8 }, { "spool_wear", 0.7 }, { "fx_order0", 10 }, { "fx_order10", 0 } })
        setEffectParam (masters[1], key, value);
    const juce::String scales[] = { main.tuning.scale, "! three\n400.0\n800.0\n2/1" };
    const auto order = main.engine.layerOrder();
    const int edited[] = { order.front(), order.back() };
    int pass = 0;
    for (auto _ : state)
    {
        const int which = pass++ % 2;
        copyEffectParams (masters[which], main.engine.masterEffects);
        main.engine.masterVolume = which == 0 ? 1.0f : 0.25f;
        main.tuning.scale = scales[which];
        main.showReplacedState (edited[which]);
    }
    state.counters["controls"] = (double) main.controls.bindings().size();
    state.counters["layers"] = (double) main.engine.layerOrder().size();
}
BENCHMARK (fullRefreshAfterReplace)->Unit (benchmark::kMicrosecond)->MinTime (0.3);

// One undo and one redo of a master knob's step: the bus's controls and the Spool panel.
void soundUndoRedoOfABusStep (benchmark::State& state)
{
    FullWindow window;
    auto& main = window.main;
    main.controls.find ("master_eq_low")->slider->setValue (6.0, juce::sendNotificationSync);
    for (auto _ : state)
    {
        main.undoRedoSound (false);
        main.undoRedoSound (true);
    }
}
BENCHMARK (soundUndoRedoOfABusStep)->Unit (benchmark::kMicrosecond)->MinTime (0.3);

// One undo and one redo of a layer knob's step on the Layer effects page with the order
// panel open: the layer's controls, name, frame, tools, list row and the panel.
void soundUndoRedoOfALayerStep (benchmark::State& state)
{
    FullWindow window;
    auto& main = window.main;
    main.showPage (MainComponent::layerEffectsPage);
    main.showFxOrderPanel (true);
    main.controls.find ("eq_low")->slider->setValue (6.0, juce::sendNotificationSync);
    for (auto _ : state)
    {
        main.undoRedoSound (false);
        main.undoRedoSound (true);
    }
}
BENCHMARK (soundUndoRedoOfALayerStep)->Unit (benchmark::kMicrosecond)->MinTime (0.3);
} // namespace

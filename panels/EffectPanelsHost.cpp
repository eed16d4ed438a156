/*
 * Finds the effect settings and Spool that an effects page works on, and wires the order and Spool
 * panels to them. The panels keep no chain of their own: their callbacks ask the host at each
 * call, so switching page, bus or layer needs no new binding. The host is held by reference and
 * must outlive the panels' use of it.
 */
#include "panels/EffectPanelsHost.h"
#include "panels/FxOrderPanel.h"
#include "panels/SpoolPanel.h"
#include "engine/SoundEngine.h"
#include "model/EffectParamKeys.h"

// Bus 3 gives sends[2] and bus 6 gives groups[1]. A send or group whose chain does not exist yet
// still returns its settings, with a null Spool, so callers must test the Spool.
EffectTarget busEffectTarget (SoundEngine& engine, int selectedBus)
{
    const auto chainSpool = [] (EffectChain* chain) { return chain != nullptr ? &chain->getSpool() : nullptr; };
    if (selectedBus >= 1 && selectedBus <= SoundEngine::numSends)
        return { &engine.sends[selectedBus - 1], chainSpool (engine.sendChains[selectedBus - 1].get()) };
    if (selectedBus >= 5 && selectedBus < 5 + SoundEngine::numGroups)
        return { &engine.groups[selectedBus - 5], chainSpool (engine.groupChains[selectedBus - 5].get()) };
    return { &engine.masterEffects, &engine.masterChain.getSpool() };
}

EffectTarget editedEffectTarget (SoundEngine& engine, bool masterPage, int selectedBus, int slot)
{
    if (masterPage)
        return busEffectTarget (engine, selectedBus);
    // A slot out of range is brought to the nearest layer instead of reading past the array.
    auto& layer = engine.layer (juce::jlimit (0, SoundEngine::numSlots - 1, slot));
    return { &layer.effects, &layer.chain.getSpool() };
}

namespace
{
// The suffix keeps a change on the master page from merging with a change of the same name on a
// layer.
juce::String stepName (EffectPanelsHost& host, const juce::String& name)
{
    return host.masterEffectsPageShown() ? name + "@master" : name;
}
} // namespace

void bindFxOrderPanel (FxOrderPanel& panel, EffectPanelsHost& host)
{
    panel.getParams = [&host]() -> EffectParams& { return host.editedEffects(); };
    panel.onBeforeChange = [&host] {
        // Pushed first, then the name is forgotten: two quick clicks would otherwise share the
        // name "order" and merge into one step.
        host.pushSoundUndo (stepName (host, "order"));
        host.forgetUndoMergeName();
    };
    panel.onClose = [&host] { host.showFxOrderPanel (false); };
}

void bindSpoolPanel (SpoolPanel& panel, EffectPanelsHost& host)
{
    panel.getParam = [&host] (const juce::String& key) { return getEffectParam (host.editedEffects(), key); };
    panel.setParam = [&host] (const juce::String& key, double value) {
        // The step is saved before the value is written, so undo returns to the old value.
        host.pushSoundUndo (stepName (host, key));
        setEffectParam (host.editedEffects(), key, value);
        host.refreshSpoolButton();
    };
    panel.applyPreset = [&host] (const juce::NamedValueSet& values) {
        // One step covers the whole preset, however many values it sets.
        host.pushSoundUndo (stepName (host, "spoolpreset"));
        auto& params = host.editedEffects();
        for (const auto& v : values)
            setEffectParam (params, v.name.toString(), (double) v.value);
        host.refreshSpoolButton();
    };
    panel.getEffectParams = [&host]() -> EffectParams& { return host.editedEffects(); };
    panel.getSpool = [&host] { return host.editedSpool(); };
    panel.onClose = [&host] {
        host.hideSpoolPanel();
        host.refreshSpoolButton();
    };
}

/*
 * Keeps undo and redo lists of whole-sound snapshots and writes them back into the engine. push
 * runs before an edit and stores what the layer or bus holds at that moment; undoRedo takes a step
 * off one list, saves the present state of the same target on the other, then applies the step and
 * points the host at it. The sign of target decides the path throughout: zero and up is a layer
 * slot, below zero the complement of a bus index.
 */
#include "pages/SoundUndo.h"
#include "engine/synth/DrumKit.h"
#include "engine/synth/WaveFrames.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"

// With four sends and four groups, index 6 fails the first test and gives groups[6 - 1 - 4], the
// second group.
EffectParams& busEffects (SoundEngine& engine, int busIndex) noexcept
{
    if (busIndex >= 1 && busIndex <= SoundEngine::numSends)
        return engine.sends[busIndex - 1];
    if (busIndex > SoundEngine::numSends && busIndex <= SoundEngine::numSends + SoundEngine::numGroups)
        return engine.groups[busIndex - 1 - SoundEngine::numSends];
    return engine.masterEffects;
}

namespace
{
const juce::String fxPrefix ("fx:");

// ~(-1) is 0, the master, and ~(-9) is 8, the last group; other values fall back to 0.
int busOfTarget (int target) noexcept { return target >= -9 && target <= -1 ? ~target : 0; }
} // namespace

SoundSnapshot takeSoundSnapshot (SoundEngine& engine, int target, int frameShown)
{
    SoundSnapshot s;
    s.target = target;
    s.frameShown = frameShown;
    if (target < 0)
    {
        s.values = effectParamsToVar (busEffects (engine, busOfTarget (target)));
        return s;
    }
    const auto& layer = engine.layer (juce::jlimit (0, SoundEngine::numSlots - 1, target));
    s.values = layerParamsToVar (layer);
    // The prefix keeps an effect key from overwriting a layer setting of the same name;
    // applySoundSnapshot splits the set by it again.
    for (const auto& entry : effectParamsToVar (layer.effects))
        s.values.set (fxPrefix + entry.name.toString(), entry.value);
    for (const auto& frame : copyWaveFrames (layer.frames))
        s.frames.insert (s.frames.end(), frame.begin(), frame.end());
    s.drumEdits = layer.drumEdits;
    s.sample = layer.sample.load();
    s.name = layer.name;
    return s;
}

void applySoundSnapshot (SoundEngine& engine, const SoundSnapshot& s)
{
    if (s.target < 0)
    {
        effectParamsFromVar (busEffects (engine, busOfTarget (s.target)), s.values);
        return;
    }
    if (s.target >= SoundEngine::numSlots || ! engine.layer (s.target).inUse.load())
        return;
    auto& layer = engine.layer (s.target);
    juce::NamedValueSet settings, effects;
    for (const auto& entry : s.values)
    {
        const auto name = entry.name.toString();
        if (name.startsWith (fxPrefix))
            effects.set (name.substring (fxPrefix.length()), entry.value);
        else
            settings.set (entry.name, entry.value);
    }
    layerParamsFromVar (layer, settings);
    for (const auto& entry : effects)
        setEffectParam (layer.effects, entry.name.toString().toRawUTF8(), (double) entry.value);
    makeWaveFrames (layer.frames, s.frames);
    layer.drumEdits = s.drumEdits;
    // The kit is built from the layer's own state, so this has to follow the restoring of settings
    // and edits.
    buildDrumKit (layer.synth, layer.drumKit.load(), layer.drumEdits);
    if (layer.sample.load() != s.sample)
        layer.sample.publish (s.sample);
    if (s.name.isNotEmpty())
        layer.name = s.name;
}

SoundUndo::SoundUndo (SoundEngine& e, Host& h, std::function<double()> c)
    : engine (e), host (h), clock (std::move (c))
{
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
}

void SoundUndo::push (const juce::String& key)
{
    if (host.fillingControls())
        return;
    const double now = clock();
    // The 1500 ms count from the latest push, not the first: pushes at 0, 1000 and 2000 ms share
    // the snapshot taken at 0.
    if (key.isNotEmpty() && key == lastKey && now - lastTime < mergeMilliseconds)
    {
        lastTime = now;   // a continuous change keeps merging into the step already taken
        return;
    }
    lastKey = key;
    lastTime = now;
    // An empty key means a layer edit even while the bus effects are shown.
    const bool bus = key.endsWith ("@master") || (host.masterEffectsShown() && key.isNotEmpty());
    const int target = bus ? ~host.selectedBus() : host.editedLayer();
    undoSteps.push_back (takeSoundSnapshot (engine, target, host.frameShown()));
    if ((int) undoSteps.size() > maxSteps)
        undoSteps.erase (undoSteps.begin());
    redoSteps.clear();
    host.soundUndoChanged (true, false);
}

void SoundUndo::undoRedo (bool redo)
{
    auto& source = redo ? redoSteps : undoSteps;
    auto& destination = redo ? undoSteps : redoSteps;
    if (source.empty())
        return;
    auto step = std::move (source.back());
    source.pop_back();
    // Taken before the step is applied, or the way back would be lost.
    auto opposite = takeSoundSnapshot (engine, step.target, step.frameShown);
    destination.push_back (std::move (opposite));

    if (step.target >= 0)
    {
        if (step.target < SoundEngine::numSlots && engine.layer (step.target).inUse.load())
        {
            applySoundSnapshot (engine, step);
            host.selectLayer (step.target);
            host.showWaveFrame (step.frameShown);
        }
    }
    else
    {
        applySoundSnapshot (engine, step);
        const int bus = busOfTarget (step.target);
        if (bus != host.selectedBus())
            host.selectEffectBus (bus);
        host.refreshBoundControls (true);
    }
    // Otherwise a change to the same control soon after an undo could merge, leaving no step and a
    // stale redo list.
    lastKey = {};
    host.soundUndoChanged (canUndo(), canRedo());
}

void SoundUndo::clear()
{
    undoSteps.clear();
    redoSteps.clear();
    lastKey = {};
    host.soundUndoChanged (false, false);
}

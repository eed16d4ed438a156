/*
 * Turns the song's controller links into lookup tables and plays controller messages through them.
 * buildMidiLinkTable does the slow part ahead of time: it searches the knobs and stores 128 ready
 * values per linked controller. applyLinkedController then needs a table lookup and one parameter
 * write per message.
 */
#include "pages/MidiLinkTable.h"
#include "engine/SoundEngine.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "model/Song.h"

std::shared_ptr<const MidiLinkTable> buildMidiLinkTable (const std::vector<MidiLink>& links,
                                                         const std::vector<std::unique_ptr<ControlBinding>>& bindings)
{
    auto table = std::make_shared<MidiLinkTable>();
    for (const auto& link : links)
    {
        const bool bus = link.track < 0;
        const ControlBinding* knob = nullptr;
        for (const auto& b : bindings)
            if (b->slider != nullptr && b->key == link.param && b->busFlag == bus && (bus || (b->page != 0) == link.effect))
            {
                knob = b.get();
                break;
            }
        if (knob == nullptr || link.cc < 0 || link.cc > 127)
            continue;
        // Two links on the same controller share this slot, so the later one in the list wins.
        auto& entry = table->entries[(size_t) link.cc];
        entry.target = link.track;
        entry.key = link.param;
        entry.effect = link.effect;
        // Value 0 gives the knob's minimum, 127 its maximum, and 64 the setting at 64/127, about
        // 0.504 of its travel, skew included.
        for (int v = 0; v < 128; ++v)
            entry.values[(size_t) v] = knob->slider->proportionOfLengthToValue ((double) v / 127.0);
    }
    return table;
}

namespace
{
EffectParams& busParams (SoundEngine& engine, int bus)
{
    if (bus >= 1 && bus <= 4)
        return engine.sends[bus - 1];
    if (bus >= 5 && bus <= 8)
        return engine.groups[bus - 5];
    return engine.masterEffects;
}
} // namespace

bool applyLinkedController (const MidiLinkTable& table, int controller, int value, SoundEngine& engine) noexcept
{
    const auto& entry = table.entries[(size_t) (controller & 127)];
    if (entry.key.isEmpty())
        return false;
    const double setting = entry.values[(size_t) (value & 127)];
    if (entry.target >= 0)
    {
        auto& layer = engine.layer (juce::jlimit (0, SoundEngine::numSlots - 1, entry.target));
        if (entry.effect)
            setEffectParam (layer.effects, entry.key, setting);
        else
            setLayerParam (layer, entry.key, setting);
    }
    else
    {
        // Complementing a bus target undoes its storage form: -1 becomes 0 (master), -2 becomes 1
        // (first send), -6 becomes 5 (first group).
        setEffectParam (busParams (engine, ~entry.target), entry.key, setting);
    }
    return true;
}

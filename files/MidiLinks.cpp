#include "files/MidiLinks.h"
#include "engine/SoundEngine.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"

bool isValidLinkTarget (int track) noexcept
{
    return (track >= 0 && track < SoundEngine::numSlots) || (track <= -1 && track >= -SoundEngine::numBuses);
}

std::shared_ptr<const LinkTable> buildLinkTable (const std::vector<MidiLink>& links, const std::vector<LinkKnob>& knobs)
{
    auto table = std::make_shared<LinkTable>();
    for (const auto& link : links)
    {
        if (link.cc < 0 || link.cc > 127 || ! isValidLinkTarget (link.track))
            continue;
        const bool bus = link.track < 0;
        const LinkKnob* knob = nullptr;
        for (const auto& k : knobs)
            if (k.key == link.param && k.busFlag == bus && (bus || (k.page == 0) == ! link.effect))
                knob = &k;
        if (knob == nullptr)
            continue;
        auto& entry = table->entries[(size_t) link.cc];
        entry.track = link.track;
        entry.param = link.param;
        entry.flag = link.effect;
        for (int i = 0; i < 128; ++i)
            entry.values[(size_t) i] = (float) knob->travel.convertFrom0to1 ((double) i / 127.0);
    }
    return table;
}

void addLearnedLink (std::vector<MidiLink>& links, const MidiLink& learned)
{
    links.erase (std::remove_if (links.begin(), links.end(),
                                 [&learned] (const MidiLink& l) {
                                     return l.cc == learned.cc || (l.track == learned.track && l.param == learned.param);
                                 }),
                 links.end());
    links.push_back (learned);
}

void MidiLinks::rebuild (const std::vector<MidiLink>& links, const std::vector<LinkKnob>& knobs)
{
    published.publish (buildLinkTable (links, knobs));
}

void MidiLinks::armLearning() noexcept
{
    learnedController.store (-1);
    learnArmed.store (true);
}

void MidiLinks::apply (const juce::MidiBuffer& midi, SoundEngine& engine) noexcept
{
    const auto current = published.load();
    for (const auto meta : midi)
    {
        const auto* data = meta.data;
        if (meta.numBytes < 3 || (data[0] & 0xf0) != 0xb0)
            continue;
        const int cc = data[1] & 0x7f;
        if (learnArmed.load())
        {
            learnedController.store (cc);
            learnArmed.store (false);
            continue;
        }
        if (current == nullptr)
            continue;
        const auto& entry = current->entries[(size_t) cc];
        if (entry.param.isNotEmpty())
            applyEntry (entry, cc, juce::jmin (127, (int) data[2]), engine);
    }
}

void MidiLinks::applyEntry (const LinkTable::Entry& entry, int cc, int value, SoundEngine& engine) noexcept
{
    const double v = (double) entry.values[(size_t) value];
    if (entry.track >= 0)
    {
        auto& layer = engine.layer (entry.track);
        if (entry.flag)
            setEffectParam (layer.effects, entry.param, v);
        else
            setLayerParam (layer, entry.param, v);
    }
    else
    {
        const int bus = ~entry.track;
        auto& params = bus == 0 ? engine.masterEffects : bus <= SoundEngine::numSends ? engine.sends[bus - 1] : engine.groups[bus - 1 - SoundEngine::numSends];
        setEffectParam (params, entry.param, v);
    }

    const auto scope = fifo.write (1);
    if (scope.blockSize1 > 0)
        events[(size_t) scope.startIndex1] = { entry.track, cc, v };
}

void MidiLinks::readEvents (const std::function<void (const LinkEvent&)>& handle)
{
    const int ready = fifo.getNumReady();
    const auto scope = fifo.read (ready);
    for (int i = 0; i < scope.blockSize1; ++i)
        handle (events[(size_t) (scope.startIndex1 + i)]);
    for (int i = 0; i < scope.blockSize2; ++i)
        handle (events[(size_t) (scope.startIndex2 + i)]);
}

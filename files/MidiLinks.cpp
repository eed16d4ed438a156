/*
 * Turns MIDI control changes into setting changes on the audio thread. On the message thread,
 * buildLinkTable resolves each link to a field offset, a range and 128 precomputed values, and
 * rebuild publishes the table whole. For each block, apply gives the first controller to learning
 * if armed, sets the others through the table and queues what it set, which readEvents hands out
 * on the message thread. No setting changes until a table has been published.
 */
#include "files/MidiLinks.h"
#include "engine/SoundEngine.h"
#include "model/SettingField.h"

namespace
{
// Finds the field of the entry's key in a record of the kind the entry sets; false when
// the key names no setting there.
bool resolveEntryField (LinkTable::Entry& entry)
{
    // Offsets are measured inside this one default record and added to the live record's address
    // in applyEntry, so both must be of the same type.
    static const LayerSettings reference;
    SettingFinder<true> finder (entry.param);
    const bool inLayer = entry.track >= 0 && ! entry.flag;
    if (inLayer)
        visitLayerParams (reference, finder);
    else
        visitEffectParams (reference.effects, finder);
    if (! finder.result.found())
        return false;
    const void* field = fieldAddress (finder.result);
    const auto* base = inLayer ? reinterpret_cast<const char*> (&reference) : reinterpret_cast<const char*> (&reference.effects);
    entry.offset = static_cast<const char*> (field) - base;
    entry.isInt = finder.result.intField != nullptr;
    entry.range = &settingRangeInWalk (inLayer ? walkPlaceInLayer (reference, field) : walkPlaceInEffects (reference.effects, field));
    return true;
}
} // namespace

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
        // No break, so the last match wins. For a layer, page 0 pairs with effect false and the
        // other pages with effect true; for a bus the page is ignored.
        for (const auto& k : knobs)
            if (k.key == link.param && k.busFlag == bus && (bus || (k.page == 0) == ! link.effect))
                knob = &k;
        if (knob == nullptr)
            continue;
        LinkTable::Entry entry;
        entry.track = link.track;
        entry.param = link.param;
        entry.flag = link.effect;
        if (! resolveEntryField (entry))
            continue;
        // On a linear travel from 0 to 10, controller value 0 gives 0, 127 gives 10 and 64 gives
        // 64 / 127 * 10, about 5.04.
        for (int i = 0; i < 128; ++i)
            entry.values[(size_t) i] = (float) knob->travel.convertFrom0to1 ((double) i / 127.0);
        table->entries[(size_t) link.cc] = entry;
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
    // Cleared before arming: the other way round, a controller the audio thread caught in between
    // would be wiped.
    learnedController.store (-1);
    learnArmed.store (true);
}

void MidiLinks::apply (const juce::MidiBuffer& midi, SoundEngine& engine) noexcept
{
    // The whole buffer is applied before the block renders, so of several messages of one
    // controller only the last can be heard: each linked controller is set once, with its
    // last value, in the order the controllers first appear.
    std::array<int, 128> lastValue;
    lastValue.fill (-1);
    std::array<int, 128> order;
    int controllers = 0;
    bool armed = learnArmed.load();
    for (const auto meta : midi)
    {
        const auto* data = meta.data;
        if (meta.numBytes < 3 || (data[0] & 0xf0) != 0xb0)
            continue;
        const int cc = data[1] & 0x7f;
        if (armed)
        {
            // The local flag drops too, so later control changes in this buffer are applied. The
            // controller is stored before the shared flag clears, so a thread that sees learning
            // end can already take it.
            armed = false;
            learnedController.store (cc);
            learnArmed.store (false);
            continue;
        }
        if (lastValue[(size_t) cc] < 0)
            order[(size_t) controllers++] = cc;
        // A data byte above 127 would index past the 128 table values.
        lastValue[(size_t) cc] = juce::jmin (127, (int) data[2]);
    }
    if (controllers == 0)
        return;

    const auto current = published.load();
    if (current == nullptr)
        return;
    std::array<LinkEvent, 128> applied;
    int count = 0;
    for (int i = 0; i < controllers; ++i)
    {
        const int cc = order[(size_t) i];
        const auto& entry = current->entries[(size_t) cc];
        if (entry.param.isNotEmpty())
            applied[(size_t) count++] = { entry.track, cc, applyEntry (entry, lastValue[(size_t) cc], engine) };
    }

    // One write for the block; what does not fit in the queue is dropped.
    const auto scope = fifo.write (count);
    // The free space may wrap round the array's end: five events from index 510 of 513 go to
    // 510..512, then 0..1. Events that do not fit are the block's last, and their settings have
    // changed all the same.
    for (int i = 0; i < scope.blockSize1; ++i)
        events[(size_t) (scope.startIndex1 + i)] = applied[(size_t) i];
    for (int i = 0; i < scope.blockSize2; ++i)
        events[(size_t) (scope.startIndex2 + i)] = applied[(size_t) (scope.blockSize1 + i)];
}

double MidiLinks::applyEntry (const LinkTable::Entry& entry, int value, SoundEngine& engine) noexcept
{
    const double v = (double) entry.values[(size_t) value];
    char* record = nullptr;
    if (entry.track >= 0)
    {
        auto& layer = engine.layer (entry.track);
        // Cast to LayerSettings first, because the offset counts from that base, which need not
        // sit at the layer's own address.
        record = entry.flag ? reinterpret_cast<char*> (&layer.effects) : reinterpret_cast<char*> (static_cast<LayerSettings*> (&layer));
    }
    else
    {
        // -1 becomes 0, the master; -2 becomes 1, the first send; the groups follow the last send.
        const int bus = ~entry.track;
        auto& params = bus == 0 ? engine.masterEffects : bus <= SoundEngine::numSends ? engine.sends[bus - 1] : engine.groups[bus - 1 - SoundEngine::numSends];
        record = reinterpret_cast<char*> (&params);
    }
    SettingField<false> setting;
    setting.range = entry.range;
    if (entry.isInt)
        setting.intField = reinterpret_cast<std::atomic<int>*> (record + entry.offset);
    else
        setting.floatField = reinterpret_cast<std::atomic<float>*> (record + entry.offset);
    setting.store (v);
    return v;
}

void MidiLinks::readEvents (const std::function<void (const LinkEvent&)>& handle)
{
    const int ready = fifo.getNumReady();
    // The places are released when scope ends, after the handlers have run, so the audio thread
    // cannot overwrite an event being read. Events queued meanwhile wait for the next call.
    const auto scope = fifo.read (ready);
    for (int i = 0; i < scope.blockSize1; ++i)
        handle (events[(size_t) (scope.startIndex1 + i)]);
    for (int i = 0; i < scope.blockSize2; ++i)
        handle (events[(size_t) (scope.startIndex2 + i)]);
}

/*
 * Manages the layers, sends, groups and master chain: their defaults, their order and the buffers
 * they render into. The layer objects are made once in the constructor; adding or removing a layer
 * mainly resets a slot and flips its inUse flag, while orderKeys holds the order of the layers
 * apart from their slot numbers. prepareEngine sizes buffers and prepares synths, chains and
 * plugin slots for a sample rate and block size, and is also where a changed number of worker
 * threads takes effect.
 */
#include "engine/SoundEngine.h"
#include "engine/mix/LayerRender.h"
#include "engine/mix/MixRender.h"
#include "engine/synth/DrumKit.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "plugins/PluginHost.h"
#include <algorithm>

SoundEngine::SoundEngine (const KeyFrequencyTable& table)
    : keyFrequencies (&table),
      masterChain (masterEffects),
      layerStageState (std::make_unique<LayerStage>())
{
    // Every slot gets its layer now, used or not, so later loops need no null check.
    for (auto& l : layers)
        l = std::make_unique<Layer> (table);
    for (int i = 0; i < numSends; ++i)
        sendChains[i] = std::make_unique<EffectChain> (sends[i]);
    for (int i = 0; i < numGroups; ++i)
        groupChains[i] = std::make_unique<EffectChain> (groups[i]);

    resetBuses();
    resetLayer (*this, 0);
    // One layer is in use from the start, and removeLayer refuses to take the last one.
    layers[0]->inUse.store (true);

    // An engine no device has prepared yet still renders: a zero block size would
    // leave renderMix without a chunk length.
    prepareEngine (defaultSampleRate, defaultBlockSize);
}

SoundEngine::~SoundEngine() = default;

void SoundEngine::setSendDefaultEffect (EffectParams& params, int send)
{
    const EffectParams defaults;
    // Starts from the defaults so that no setting of an earlier effect stays behind.
    copyEffectParams (defaults, params);
    // Each send switches on one effect with its mix at 1; an index outside 0 to 2 takes the last
    // branch.
    switch (send)
    {
        case 0:
            setEffectParam (params, "reverb_on", 1);
            setEffectParam (params, "reverb_mix", 1);
            setEffectParam (params, "reverb_size", 0.7);
            break;
        case 1:
            setEffectParam (params, "delay_on", 1);
            setEffectParam (params, "delay_mix", 1);
            setEffectParam (params, "delay_time", 0.375);
            setEffectParam (params, "delay_feedback", 0.4);
            break;
        case 2:
            setEffectParam (params, "mod_on", 1);
            setEffectParam (params, "mod_type", 0);
            setEffectParam (params, "mod_mix", 1);
            setEffectParam (params, "mod_depth", 0.6);
            break;
        default:
            setEffectParam (params, "spool_on", 1);
            setEffectParam (params, "spool_mix", 1);
            break;
    }
}

void SoundEngine::resetBuses()
{
    for (int i = 0; i < numSends; ++i)
    {
        setSendDefaultEffect (sends[i], i);
        sendLevels[i].store (1.0f);
    }
    const EffectParams defaults;
    for (int i = 0; i < numGroups; ++i)
    {
        copyEffectParams (defaults, groups[i]);
        groupLevels[i].store (1.0f);
        groupNames[i] = "Group " + juce::String (i + 1);
    }
}

int SoundEngine::addLayer()
{
    int slot = -1;
    for (int i = 0; i < numSlots && slot < 0; ++i)
        if (! layers[i]->inUse.load())
            slot = i;
    if (slot < 0)
        return -1;

    resetLayer (*this, slot);

    // The new slot is not in use yet, so its old key does not count. Starting at -1 gives the
    // first layer key 0; otherwise the new layer goes last.
    double highest = -1.0;
    for (int i = 0; i < numSlots; ++i)
        if (layers[i]->inUse.load())
            highest = std::max (highest, orderKeys[i]);
    orderKeys[slot] = highest + 1.0;

    // Set only once the slot is reset and ordered, since the audio thread reads this flag.
    layers[slot]->inUse.store (true);
    return slot;
}

void SoundEngine::removeLayer (int slot)
{
    if (slot < 0 || slot >= numSlots || ! layers[slot]->inUse.load())
        return;
    int active = 0;
    for (auto& l : layers)
        active += l->inUse.load() ? 1 : 0;
    if (active < 2)
        return;

    clearLayerPlugins (*this, slot);
    // The layer object stays in its slot, ready for addLayer to reset and use again.
    layers[slot]->inUse.store (false);
    layers[slot]->soloed.store (false);
}

int SoundEngine::duplicateLayer (int source)
{
    if (source < 0 || source >= numSlots)
        return -1;
    const int slot = addLayer();
    if (slot < 0)
        return -1;

    Layer& from = *layers[source];
    Layer& to = *layers[slot];
    copyLayerParams (from, to);
    // Frames and sample are handed on by reference, so both layers share the same data until one
    // of them publishes something new.
    to.frames.publish (from.frames.load());
    to.sample.publish (from.sample.load());
    to.name = from.name + " copy";
    to.drumEdits = from.drumEdits;
    // Comes after drumEdits is copied, because the kit is built from those edits.
    buildDrumKit (to.synth, to.drumKit.load(), to.drumEdits);

    copyPluginSlot (from.instrument, to.instrument);
    for (int k = 0; k < 4; ++k)
        copyPluginSlot (from.effectSlots[k], to.effectSlots[k]);

    // Half a step puts the copy right behind its source. With keys 0, 1, 2 and source 1 the copy
    // gets 1.5, and renumbering then makes the keys 0, 1, 2 and 3 with the copy at 2.
    orderKeys[slot] = orderKeys[source] + 0.5;
    renumberOrderKeys();
    return slot;
}

void SoundEngine::moveLayer (int slot, int position)
{
    auto order = layerOrder();
    const auto found = std::find (order.begin(), order.end(), slot);
    // A slot that is not in use does not appear in the order, so moving it does nothing.
    if (found == order.end())
        return;
    order.erase (found);
    // The position counts in the list without the moved slot: in 0, 1, 2, 3, moving slot 0 to
    // position 2 gives 1, 2, 0, 3. Positions out of range go to the nearest end.
    const int at = juce::jlimit (0, (int) order.size(), position);
    order.insert (order.begin() + at, slot);
    for (size_t i = 0; i < order.size(); ++i)
        orderKeys[order[i]] = (double) i;
}

std::vector<int> SoundEngine::layerOrder() const
{
    std::vector<int> order;
    // Room for every slot up front, so adding to the list does not allocate again.
    order.reserve ((size_t) numSlots);
    for (int i = 0; i < numSlots; ++i)
        if (layers[i]->inUse.load())
            order.push_back (i);
    // At most 16: sorted by insertion, which keeps equal keys in the slots' order and,
    // unlike the library's stable sort, asks for no scratch memory.
    for (size_t i = 1; i < order.size(); ++i)
        for (size_t j = i; j > 0 && orderKeys[order[j]] < orderKeys[order[j - 1]]; --j)
            std::swap (order[j], order[j - 1]);
    return order;
}

void SoundEngine::renumberOrderKeys()
{
    const auto order = layerOrder();
    for (size_t i = 0; i < order.size(); ++i)
        orderKeys[order[i]] = (double) i;
}

void SoundEngine::ensureSpoolTapes()
{
    for (auto& l : layers)
        l->chain.ensureSpoolTape();
    masterChain.ensureSpoolTape();
    for (auto& c : sendChains)
        c->ensureSpoolTape();
    for (auto& c : groupChains)
        c->ensureSpoolTape();
}

void SoundEngine::setLayersBendAndMod (float bend, float mod) noexcept
{
    for (auto& l : layers)
    {
        l->pitchBend.store (bend);
        l->modWheel.store (mod);
    }
}

void SoundEngine::applyHoldToLayers (double frequency, bool on) noexcept
{
    const double hz = juce::jlimit (0.01, 20000.0, frequency);
    for (auto& l : layers)
        l->synth.setSynthHold (hz, on);
}

void SoundEngine::prepareEngine (double rate, int block, int pluginBlock)
{
    // The block is at least 64, and the plugin block never exceeds it; zero or less means the same
    // size. Blocks of 512 and 128 stay as they are, while 32 and 0 both become 64.
    blockSize = std::max (64, block);
    pluginBlockSize = pluginBlock > 0 ? std::min (pluginBlock, blockSize) : blockSize;
    sampleRate = rate > 0.0 ? rate : defaultSampleRate;
    forgetGainRamps();

    // Plugins made from now on are made for this rate and plugin block; every slot, filled
    // or not, remembers them for the instances put into it later.
    PluginHost::setEngineFormat (sampleRate, pluginBlockSize);
    for (auto& l : layers)
    {
        PluginHost::preparePluginSlot (l->instrument, sampleRate, pluginBlockSize);
        for (auto& s : l->effectSlots)
            PluginHost::preparePluginSlot (s, sampleRate, pluginBlockSize);
    }
    for (auto& bus : busPlugins)
        for (auto& s : bus)
            PluginHost::preparePluginSlot (s, sampleRate, pluginBlockSize);

    for (auto& l : layers)
    {
        // Set to a new size only when the shape differs, so preparing again with the same block
        // keeps the memory. It is cleared either way, so no old sound remains.
        if (l->buffer.getNumChannels() != 2 || l->buffer.getNumSamples() != blockSize)
            l->buffer.setSize (2, blockSize);
        l->buffer.clear();
        l->synth.prepareSynth (sampleRate);
        allocateEffectChain (l->chain, sampleRate);
    }

    allocateEffectChain (masterChain, sampleRate);
    for (auto& c : sendChains)
        allocateEffectChain (*c, sampleRate);
    for (auto& c : groupChains)
        allocateEffectChain (*c, sampleRate);

    if (sendBus.getNumChannels() != 8 || sendBus.getNumSamples() != blockSize)
        sendBus.setSize (8, blockSize);
    if (groupBus.getNumChannels() != 8 || groupBus.getNumSamples() != blockSize)
        groupBus.setSize (8, blockSize);
    sendBus.clear();
    groupBus.clear();

    layerStageState->prepare (blockSize);
    // Threads are started only when the wanted count has changed since the last start.
    if (workers.threadCount() != wantedWorkers)
        workers.start (wantedWorkers);
}

bool SoundEngine::holdsPlugins() const noexcept
{
    // Looks at every slot, including layers not in use.
    for (const auto& l : layers)
    {
        if (l->instrument.holdsInstance())
            return true;
        for (const auto& s : l->effectSlots)
            if (s.holdsInstance())
                return true;
    }
    for (const auto& bus : busPlugins)
        for (const auto& s : bus)
            if (s.holdsInstance())
                return true;
    return false;
}

void SoundEngine::setRenderWorkers (int count)
{
    wantedWorkers = juce::jlimit (0, RenderWorkers::maxWorkers, count);
    // Fewer workers than are running takes effect at once. A larger count is only remembered here,
    // until prepareEngine starts the threads: with 4 running, asking for 2 acts now and asking for
    // 6 waits.
    if (wantedWorkers <= workers.threadCount())
        workers.setActive (wantedWorkers);
}

// audio thread
const juce::AudioBuffer<float>* SoundEngine::sidechainSource (int number) const noexcept
{
    // Numbers count from 1, so 1 means slot 0, and 0 gives no source. A layer not in use gives
    // none either, so callers have to expect null.
    if (number < 1 || number > numSlots)
        return nullptr;
    const Layer& l = *layers[number - 1];
    return l.inUse.load() ? &l.buffer : nullptr;
}

#include "engine/mix/LayerRender.h"
#include "engine/mix/MixRender.h"
#include "engine/playback/SongPlayer.h"
#include "engine/SoundEngine.h"
#include "platform/WorkerWake.h"
#include "model/LayerParamKeys.h"
#include "plugins/PluginHost.h"
#include <cmath>

namespace
{
// Which of the live MIDI a layer takes: all of it, all but the auditions (the note-ons on
// channel 16, which only the audition layer plays), or only what is on channel 16 (the
// audition layer while the keys play another layer).
enum class LiveShare { everything, notAuditions, auditionsOnly };

// Copies the events of `source` that fall into [offset, offset + n) into the layer's
// MIDI, moved to the chunk's start, dropping the note-ons outside the layer's key or
// velocity range and what its share leaves out. A slide (a note-on on channel 15)
// carries a glide time in place of a velocity, so only its key is checked. Nothing is
// copied beyond the storage the layer MIDI has reserved (it would grow on the audio
// thread); note-ons give way first, keeping room for the note-offs of all keys. audio thread
void copyFilteredMidi (const juce::MidiBuffer& source, juce::MidiBuffer& dest, int offset, int n, int keyLow,
                       int keyHigh, int velLow, int velHigh, LiveShare share = LiveShare::everything) noexcept
{
    constexpr int header = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
    constexpr int noteOffReserve = 128 * (header + 3);

    for (auto it = source.findNextSamplePosition (offset); it != source.cend(); ++it)
    {
        const auto meta = *it;
        if (meta.samplePosition >= offset + n)
            break;
        const bool isNoteOn = meta.numBytes >= 3 && (meta.data[0] & 0xf0) == 0x90 && meta.data[2] != 0;
        if (share != LiveShare::everything)
        {
            const bool auditionChannel = (meta.data[0] & 0x0f) == 0x0f;
            if (share == LiveShare::auditionsOnly ? ! auditionChannel : auditionChannel && isNoteOn)
                continue;
        }
        if (isNoteOn)
        {
            const int key = meta.data[1];
            const int velocity = meta.data[2];
            if (key < keyLow || key > keyHigh)
                continue;
            if (meta.data[0] != 0x9e && (velocity < velLow || velocity > velHigh))
                continue;
        }
        const int limit = SoundEngine::layerMidiBytes - (isNoteOn ? noteOffReserve : 0);
        if (dest.data.size() + header + meta.numBytes > limit)
            continue;
        dest.addEvent (meta.data, meta.numBytes, meta.samplePosition - offset);
    }
}

inline bool isRouted (const Layer& layer) noexcept { return layer.inUse.load(); }

// Whether a layer made sound in its last chunk or may start to in this one: the workers
// help whenever one does. (A plugin that starts to sound by itself is heard in the
// layer's level and brings them from the next chunk on.) audio thread
bool layerSounds (const SoundEngine& engine, int d, const LayerStage& stage) noexcept
{
    const Layer& l = engine.layer (d);
    if (l.peak.load (std::memory_order_relaxed) != 0.0f || l.synth.hasSoundingVoices())
        return true;
    if (! stage.liveMidi->isEmpty() || (stage.trackMidi != nullptr && ! stage.trackMidi[d].isEmpty()))
        return true;
    if (d == engine.soundInLayer && engine.soundInLeft != nullptr)
        return true;
    const SongPlayer* player = stage.player;
    return player != nullptr && player->segmentCount > 0 && player->songPlaying != nullptr
           && ! player->songPlaying->audioClips[(size_t) d].empty();
}

// What one layer makes before its chain: MIDI routing, the synthesiser or instrument,
// clips, the sound input, the chain reset and the input gain. audio thread (or a worker)
void renderLayerSource (SoundEngine& engine, int d, juce::MidiBuffer& midi, const LayerStage& stage) noexcept
{
    Layer& l = engine.layer (d);
    const int n = stage.numSamples;

    if (l.clearVoicesRequest.exchange (false))
    {
        l.synth.fadeOutSynthVoices();
        l.gainsKnown = false;
    }

    midi.clear();
    const int keyLow = l.keyLow.load(), keyHigh = l.keyHigh.load();
    const int velLow = l.velLow.load(), velHigh = l.velHigh.load();
    const bool keys = stage.keysTarget < 0 || stage.keysTarget == d;
    const int audition = engine.auditionLayer.load (std::memory_order_relaxed);
    const bool auditions = audition < 0 ? keys : audition == d;
    if (keys || auditions)
        copyFilteredMidi (*stage.liveMidi, midi, stage.midiOffset, n, keyLow, keyHigh, velLow, velHigh,
                          keys && auditions ? LiveShare::everything : keys ? LiveShare::notAuditions : LiveShare::auditionsOnly);
    if (stage.trackMidi != nullptr)
        copyFilteredMidi (stage.trackMidi[d], midi, stage.midiOffset, n, keyLow, keyHigh, velLow, velHigh);

    float* left = l.buffer.getWritePointer (0);
    float* right = l.buffer.getWritePointer (1);
    juce::FloatVectorOperations::clear (left, n);
    juce::FloatVectorOperations::clear (right, n);

    // The built-in synthesiser plays when the instrument slot is found empty under
    // its lock; a busy or bypassed instrument leaves the layer silent for the chunk.
    bool noInstrument = false;
    if (! l.instrument.renderInstrument (left, right, n, midi, &noInstrument))
    {
        if (noInstrument)
        {
            l.synth.renderSynthBlock (l.buffer, n, midi);
        }
        else
        {
            juce::FloatVectorOperations::clear (left, n);
            juce::FloatVectorOperations::clear (right, n);
        }
    }

    if (stage.player != nullptr)
        renderAudioClips (*stage.player, d, left, right, stage.midiOffset, n);

    if (d == engine.soundInLayer && engine.soundInLeft != nullptr)
    {
        juce::FloatVectorOperations::add (left, engine.soundInLeft + stage.midiOffset, n);
        if (engine.soundInRight != nullptr)
            juce::FloatVectorOperations::add (right, engine.soundInRight + stage.midiOffset, n);
    }

    if (l.resetChainRequest.exchange (false))
        resetEffectChain (l.chain);

    const float gainIn = l.gainIn.load();
    if (gainIn != 1.0f)
        l.buffer.applyGain (0, n, gainIn);
}

// The layer's chain with its sidechain, its plugins and its meter. audio thread (or a worker)
void renderLayerChain (SoundEngine& engine, int d, const float* sideLeft, const float* sideRight, int n) noexcept
{
    Layer& l = engine.layer (d);
    float* left = l.buffer.getWritePointer (0);
    float* right = l.buffer.getWritePointer (1);
    renderEffectChain (l.chain, left, right, n, sideLeft, sideRight);
    for (auto& slot : l.effectSlots)
        slot.processEffect (left, right, n);

    measureBlockLevels (left, right, n, l.scopeFeed, l.peak, l.rms);
}

// The framework's addFromWithRamp into a buffer that is not flagged clear, on raw
// channels, so that tasks filling different channels of one buffer never touch its
// shared flag. audio thread (or a worker)
inline void addRamped (float* dest, const float* source, int n, float from, float to) noexcept
{
    if (n <= 0)
        return;
    if (from == to)
    {
        if (to == 0.0f)
            return;
        if (to != 1.0f)
            juce::FloatVectorOperations::addWithMultiply (dest, source, to, n);
        else
            juce::FloatVectorOperations::add (dest, source, n);
        return;
    }
    const float increment = (to - from) / (float) n;
    for (int i = 0; i < n; ++i)
    {
        dest[i] += from * source[i];
        from += increment;
    }
}

// The framework's addFromWithRamp into one channel of a buffer whose "is clear" flag
// the caller keeps in `clear`: while the buffer is flagged clear, an unramped gain
// copies instead of adding; whatever comes in clears the flag. On raw channels, so that
// a task can fill the output while other tasks read nothing of it. audio thread (or a
// worker)
inline void addAsBufferWould (float* dest, const float* source, int n, float from, float to, bool& clear) noexcept
{
    if (n <= 0 || (from == to && to == 0.0f))
        return;
    const bool copies = clear && from == to;
    clear = false;
    if (! copies)
        addRamped (dest, source, n, from, to);
    else if (to != 1.0f)
        juce::FloatVectorOperations::copyWithMultiply (dest, source, to, n);
    else
        juce::FloatVectorOperations::copy (dest, source, n);
}

// Whether the layer's mix adds into send k in this chunk: while either side's gain is
// not 0 at the start or the end of its ramp.
inline bool feedsSend (const Layer::MixGains& from, const Layer::MixGains& to, int k) noexcept
{
    return from.sends[0][k] != 0.0f || from.sends[1][k] != 0.0f || to.sends[0][k] != 0.0f || to.sends[1][k] != 0.0f;
}

// Spins until the flag is set: what it waits for is already being rendered by another
// thread of the pool. audio thread (or a worker)
inline void awaitFlag (const std::atomic<bool>& flag) noexcept
{
    while (! flag.load (std::memory_order_acquire))
        spinPause();
}
} // namespace

void LayerStage::prepare (int blockSize)
{
    for (auto& m : midi)
        m.ensureSize (SoundEngine::layerMidiBytes);
    for (auto& b : preChain)
        if (b.getNumChannels() != 2 || b.getNumSamples() != blockSize)
            b.setSize (2, blockSize);
}

// audio thread
void LayerStage::plan (SoundEngine& e) noexcept
{
    engine = &e;
    anySolo = false;
    bool active[SoundEngine::numSlots];
    int sidechain[SoundEngine::numSlots];
    for (int d = 0; d < SoundEngine::numSlots; ++d)
    {
        Layer& l = e.layer (d);
        active[d] = isRouted (l);
        if (! active[d] && l.gainsKnown)
            l.gainsKnown = false;   // a layer taken into use again starts at its own gains (written once, not every block)
        sidechain[d] = active[d] ? l.effects.compSidechain.load() : 0;
        anySolo = anySolo || (active[d] && l.soloed.load());
        sourceStarted[d].store (false, std::memory_order_relaxed);
        sourceDone[d].store (false, std::memory_order_relaxed);
        chainDone[d].store (false, std::memory_order_relaxed);
        keepCopy[d] = false;
    }

    // The chains run in the single-threaded order: layers without a sidechain from
    // another layer first, then the others, each in slot order. A sidechain source that
    // comes earlier in that order is heard after its chain, one that comes later before
    // it (its sound copied aside before its chain changes it).
    count = 0;
    int position[SoundEngine::numSlots];
    for (int pass = 0; pass < 2; ++pass)
        for (int d = 0; d < SoundEngine::numSlots; ++d)
            if (active[d] && (pass == 0) == (sidechain[d] <= 0))
            {
                position[d] = count;
                order[count++] = d;
            }

    // Only the layers in use: the others' mix is never read, and working it out for every
    // slot was half of the plan's work at rest.
    for (int d = 0; d < SoundEngine::numSlots; ++d)
    {
        audible[d] = false;
        if (! active[d])
            continue;
        const Layer& l = e.layer (d);
        audible[d] = ! (l.muted.load() || (anySolo && ! l.soloed.load()));
        const double p = juce::jlimit (-1.0, 1.0, (double) l.pan.load());
        const double a = (p + 1.0) * juce::MathConstants<double>::pi / 4.0;
        const float w = l.volume.load() * e.masterVolume.load();
        Layer::MixGains& to = gains[d];
        to.left = (float) (std::cos (a) * juce::MathConstants<double>::sqrt2) * w;
        to.right = (float) (std::sin (a) * juce::MathConstants<double>::sqrt2) * w;
        const int destination = l.output.load();
        group[d] = destination >= 1 && destination <= 4 ? destination - 1 : -1;
        const float amounts[4] = { l.sendA.load(), l.sendB.load(), l.sendC.load(), l.sendD.load() };
        for (int k = 0; k < 4; ++k)
        {
            to.sends[0][k] = amounts[k] > 0.0f ? amounts[k] * to.left : 0.0f;
            to.sends[1][k] = amounts[k] > 0.0f ? amounts[k] * to.right : 0.0f;
        }
        // The ramps start where the layer's last chunk ended; a layer that is not heard
        // starts at its own gains when it is heard again (its chain task keeps them).
        rampFrom[d] = audible[d] && l.gainsKnown ? l.lastGains : to;
    }

    busy = false;
    for (int i = 0; i < count && ! busy; ++i)
        busy = layerSounds (e, order[i], *this);
    for (int g = 0; g < groups && ! busy; ++g)
        busy = e.groupMeters[g].load (std::memory_order_relaxed) >= 1.0e-5f;

    // The layer rendered in this chunk that a bus's sidechain hears, or -1.
    const auto heardLayer = [&active] (const EffectParams& bus) {
        const int source = bus.compSidechain.load() - 1;
        return source >= 0 && source < SoundEngine::numSlots && active[source] ? source : -1;
    };

    // Taken here: a write pointer marks the whole shared buffer.
    for (int g = 0; g < groups; ++g)
    {
        groupLevels[g] = e.groupLevels[g].load();
        groupChannels[g][0] = e.groupBus.getWritePointer (2 * g);
        groupChannels[g][1] = e.groupBus.getWritePointer (2 * g + 1);
        groupSideSource[g] = heardLayer (e.groups[g]);
        groupRan[g] = false;
    }

    // A send that no heard layer adds into in this chunk hears the silence its task clears
    // its channels to; unless its sidechain hears a layer rendered here, its chain can
    // run at once. Those go first, the others after the groups; the Spool's sends lead
    // each part, as they take longest.
    bool fed[sends] {};
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < sends; ++k)
            fed[k] = fed[k] || (audible[order[i]] && feedsSend (rampFrom[order[i]], gains[order[i]], k));
    for (int k = 0; k < sends; ++k)
    {
        sendLevels[k] = e.sendLevels[k].load();
        sendChannels[k][0] = e.sendBus.getWritePointer (2 * k);
        sendChannels[k][1] = e.sendBus.getWritePointer (2 * k + 1);
        sendSideSource[k] = heardLayer (e.sends[k]);
    }
    int next = 0;
    for (int late = 0; late < 2; ++late)
    {
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 0; k < sends; ++k)
                if ((fed[k] || sendSideSource[k] >= 0) == (late == 1) && (e.sends[k].spoolOn.load() != 0) == (pass == 0))
                    sendOrder[next++] = k;
        if (late == 0)
            unfedSends = next;
    }

    for (int i = 0; i < count; ++i)
    {
        const int d = order[i];
        const int source = sidechain[d] - 1;
        sideSource[d] = -1;
        sideBeforeChain[d] = false;
        if (sidechain[d] <= 0 || source == d || source < 0 || source >= SoundEngine::numSlots || ! active[source])
            continue;
        sideSource[d] = source;
        if (position[source] > i)
        {
            sideBeforeChain[d] = true;
            keepCopy[source] = true;
        }
    }
}

// audio thread (or a worker)
void LayerStage::ensureSource (int d) noexcept
{
    if (! sourceStarted[d].exchange (true, std::memory_order_acq_rel))
    {
        renderLayerSource (*engine, d, midi[d], *this);
        if (keepCopy[d])
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::copy (preChain[d].getWritePointer (c), engine->layer (d).buffer.getReadPointer (c), numSamples);
        sourceDone[d].store (true, std::memory_order_release);
        return;
    }
    awaitFlag (sourceDone[d]);
}

// audio thread (or a worker)
void LayerStage::sumLayers (int g, int k, float* left, float* right) noexcept
{
    const int n = numSamples;
    for (int i = 0; i < count; ++i)
    {
        const int d = order[i];
        if (! audible[d])
            continue;
        const Layer::MixGains& from = rampFrom[d];
        const Layer::MixGains& to = gains[d];
        if (g >= 0 ? group[d] != g : ! feedsSend (from, to, k))
            continue;
        awaitFlag (chainDone[d]);
        const auto& buffer = engine->layer (d).buffer;
        if (g >= 0)
        {
            addRamped (left, buffer.getReadPointer (0), n, from.left, to.left);
            addRamped (right, buffer.getReadPointer (1), n, from.right, to.right);
        }
        else
        {
            addRamped (left, buffer.getReadPointer (0), n, from.sends[0][k], to.sends[0][k]);
            addRamped (right, buffer.getReadPointer (1), n, from.sends[1][k], to.sends[1][k]);
        }
    }
}

// audio thread (or a worker)
void LayerStage::renderGroup (int g) noexcept
{
    const int n = numSamples;
    float* left = groupChannels[g][0];
    float* right = groupChannels[g][1];
    juce::FloatVectorOperations::clear (left, n);
    juce::FloatVectorOperations::clear (right, n);
    sumLayers (g, -1, left, right);

    // A silent group whose tail has died away costs nothing.
    if (groupCanRest (*engine, g, left, right, n))
        return;

    // Its sidechain hears a layer after that layer's chain, as every bus does.
    if (groupSideSource[g] >= 0)
        awaitFlag (chainDone[groupSideSource[g]]);
    renderBusChain (*engine, g, left, right, n, groupLevels[g]);
    groupRan[g] = true;
}

// audio thread (or a worker)
void LayerStage::renderMaster() noexcept
{
    // The layers that feed the master, through their faders and pans, in the layers'
    // order, each ramping from the gains its last chunk ended on.
    bool clear = masterClear;
    for (int i = 0; i < count; ++i)
    {
        const int d = order[i];
        if (! audible[d] || group[d] >= 0)
            continue;
        awaitFlag (chainDone[d]);
        const auto& buffer = engine->layer (d).buffer;
        const Layer::MixGains& from = rampFrom[d];
        const Layer::MixGains& to = gains[d];
        addAsBufferWould (masterChannels[0], buffer.getReadPointer (0), numSamples, from.left, to.left, clear);
        if (masterChannels[1] != nullptr)
            addAsBufferWould (masterChannels[1], buffer.getReadPointer (1), numSamples, from.right, to.right, clear);
    }
    masterClear = clear;
}

// audio thread (or a worker)
void LayerStage::renderSend (int k) noexcept
{
    juce::FloatVectorOperations::clear (sendChannels[k][0], numSamples);
    juce::FloatVectorOperations::clear (sendChannels[k][1], numSamples);
    sumLayers (-1, k, sendChannels[k][0], sendChannels[k][1]);
    if (sendSideSource[k] >= 0)
        awaitFlag (chainDone[sendSideSource[k]]);
    renderBusChain (*engine, SoundEngine::numGroups + k, sendChannels[k][0], sendChannels[k][1], numSamples, sendLevels[k]);
}

// audio thread (or a worker)
LayerStage::Task LayerStage::taskAt (int index) const noexcept
{
    // The unfed sends first, then the sources, then the chains: smaller pieces share out
    // more evenly. The groups, the master's sum and the other sends come last.
    if (index < unfedSends)
        return { Task::send, sendOrder[index] };
    index -= unfedSends;
    if (index < count)
        return { Task::source, order[index] };
    if (index < 2 * count)
        return { Task::chain, order[index - count] };
    index -= 2 * count;
    if (index < groups)
        return { Task::group, index };
    if (index == groups)
        return { Task::master, 0 };
    return { Task::send, sendOrder[unfedSends + index - groups - 1] };
}

// audio thread
int LayerStage::leafKey (int index) const noexcept
{
    const Task t = taskAt (index);
    switch (t.kind)
    {
        case Task::master: return 0;
        case Task::group:  return 1 + t.which;
        case Task::send:   return 1 + groups + t.which;
        default:           return -1;
    }
}

// audio thread (or a worker)
void LayerStage::runTask (int index) noexcept
{
    const Task t = taskAt (index);
    switch (t.kind)
    {
        case Task::source: ensureSource (t.which); return;
        case Task::chain:  renderChain (t.which); return;
        case Task::group:  renderGroup (t.which); return;
        case Task::master: renderMaster(); return;
        case Task::send:   renderSend (t.which); return;
    }
}

// audio thread (or a worker)
void LayerStage::renderChain (int d) noexcept
{
    ensureSource (d);

    const float* sideLeft = nullptr;
    const float* sideRight = nullptr;
    if (const int s = sideSource[d]; s >= 0)
    {
        const juce::AudioBuffer<float>* side = &engine->layer (s).buffer;
        if (sideBeforeChain[d])
        {
            ensureSource (s);
            side = &preChain[s];
        }
        else
        {
            awaitFlag (chainDone[s]);
        }
        sideLeft = side->getReadPointer (0);
        sideRight = side->getReadPointer (1);
    }

    renderLayerChain (*engine, d, sideLeft, sideRight, numSamples);

    // Where the layer's next ramps start (this chunk's were planned from them); a layer
    // that is not heard starts at its own gains when it is heard again.
    Layer& l = engine->layer (d);
    if (audible[d])
    {
        l.lastGains = gains[d];
        l.gainsKnown = true;
    }
    else
    {
        l.gainsKnown = false;
    }
    chainDone[d].store (true, std::memory_order_release);
}

// audio thread
void renderLayers (SoundEngine& engine, juce::AudioBuffer<float>& output, int outStart, int n,
                   const juce::MidiBuffer& liveMidi, int keysTarget, const juce::MidiBuffer* trackMidi,
                   int midiOffset, SongPlayer* player) noexcept
{
    if (n <= 0)
        return;

    LayerStage& stage = engine.layerStage();
    stage.liveMidi = &liveMidi;
    stage.keysTarget = keysTarget;
    stage.trackMidi = trackMidi;
    stage.midiOffset = midiOffset;
    stage.numSamples = n;
    stage.player = player;
    // The output's channels, taken without marking the buffer: the master's task adds
    // into them as the buffer itself would, flag and all.
    stage.masterClear = output.hasBeenCleared();
    stage.masterChannels[0] = const_cast<float*> (output.getReadPointer (0)) + outStart;
    stage.masterChannels[1] = output.getNumChannels() > 1 ? const_cast<float*> (output.getReadPointer (1)) + outStart : nullptr;
    stage.plan (engine);

    // Sources, chains, groups, sends and the master's sum on the pool, each sum in the
    // layers' order, so the sums come out the same whichever thread rendered which layer.
    engine.renderWorkers().run (stage, stage.taskCount(), stage.busy);
    if (! stage.masterClear)
        output.getWritePointer (0); // something came in: the buffer is no longer clear
}

void resetLayer (SoundEngine& engine, int slot)
{
    Layer& l = engine.layer (slot);

    // A fresh record holds exactly a new layer's settings.
    const LayerSettings defaults;
    copyLayerParams (defaults, l);

    makeDefaultWaveFrames (l.frames);
    l.sample.publish (nullptr);
    l.muted.store (false);
    l.soloed.store (false);
    l.name = "Layer " + juce::String (slot + 1);
    clearLayerPlugins (engine, slot);
    l.clearVoicesRequest.store (true);
    l.resetChainRequest.store (true);
}

void clearLayerPlugins (SoundEngine& engine, int slot)
{
    Layer& l = engine.layer (slot);
    std::unique_ptr<juce::AudioPluginInstance> none;
    PluginHost::installPluginInstance (l.instrument, none);
    for (auto& s : l.effectSlots)
        PluginHost::installPluginInstance (s, none);
}

void copyPluginSlot (PluginSlot& source, PluginSlot& target)
{
    // A separate instance carrying the source's state; when the plugin cannot be made
    // again the target stays empty.
    std::unique_ptr<juce::AudioPluginInstance> copy;
    if (auto* instance = source.getInstance())
        copy = PluginHost::instance().copyInstance (*instance);
    PluginHost::installPluginInstance (target, copy);
    target.unopenedEntry = source.unopenedEntry;
}

#include "engine/mix/LayerRender.h"
#include "engine/mix/MixRender.h"
#include "engine/playback/SongPlayer.h"
#include "engine/SoundEngine.h"
#include "model/LayerParamKeys.h"
#include "plugins/PluginHost.h"
#include <cmath>

namespace
{
// Copies the events of `source` that fall into [offset, offset + n) into the layer's
// MIDI, moved to the chunk's start, dropping the note-ons outside the layer's key or
// velocity range. A slide (a note-on on channel 15) carries a glide time in place of
// a velocity, so only its key is checked. Nothing is copied beyond the storage the
// layer MIDI has reserved (it would grow on the audio thread); note-ons give way first,
// keeping room for the note-offs of all keys. audio thread
void copyFilteredMidi (const juce::MidiBuffer& source, juce::MidiBuffer& dest, int offset, int n, int keyLow,
                       int keyHigh, int velLow, int velHigh) noexcept
{
    constexpr int header = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
    constexpr int noteOffReserve = 128 * (header + 3);

    for (auto it = source.findNextSamplePosition (offset); it != source.cend(); ++it)
    {
        const auto meta = *it;
        if (meta.samplePosition >= offset + n)
            break;
        const bool isNoteOn = meta.numBytes >= 3 && (meta.data[0] & 0xf0) == 0x90 && meta.data[2] != 0;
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
} // namespace

// audio thread
void renderLayers (SoundEngine& engine, juce::AudioBuffer<float>& output, int outStart, int n,
                   const juce::MidiBuffer& liveMidi, int keysTarget, const juce::MidiBuffer* trackMidi,
                   int midiOffset, SongPlayer* player) noexcept
{
    if (n <= 0)
        return;

    bool anySolo = false;
    for (int d = 0; d < SoundEngine::numSlots; ++d)
    {
        const Layer& l = engine.layer (d);
        anySolo = anySolo || (isRouted (l) && l.soloed.load());
    }

    // First stage: every active layer makes its sound for the chunk.
    for (int d = 0; d < SoundEngine::numSlots; ++d)
    {
        Layer& l = engine.layer (d);
        if (! isRouted (l))
        {
            l.gainsKnown = false;   // a layer taken into use again starts at its own gains
            continue;
        }

        if (l.clearVoicesRequest.exchange (false))
        {
            l.synth.fadeOutSynthVoices();
            l.gainsKnown = false;
        }

        auto& midi = engine.layerMidi;
        midi.clear();
        const int keyLow = l.keyLow.load(), keyHigh = l.keyHigh.load();
        const int velLow = l.velLow.load(), velHigh = l.velHigh.load();
        if (keysTarget < 0 || keysTarget == d)
            copyFilteredMidi (liveMidi, midi, midiOffset, n, keyLow, keyHigh, velLow, velHigh);
        if (trackMidi != nullptr)
            copyFilteredMidi (trackMidi[d], midi, midiOffset, n, keyLow, keyHigh, velLow, velHigh);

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

        if (player != nullptr)
            renderAudioClips (*player, d, left, right, midiOffset, n);

        if (d == engine.soundInLayer && engine.soundInLeft != nullptr)
        {
            juce::FloatVectorOperations::add (left, engine.soundInLeft + midiOffset, n);
            if (engine.soundInRight != nullptr)
                juce::FloatVectorOperations::add (right, engine.soundInRight + midiOffset, n);
        }

        if (l.resetChainRequest.exchange (false))
            resetEffectChain (l.chain);

        const float gainIn = l.gainIn.load();
        if (gainIn != 1.0f)
            l.buffer.applyGain (0, n, gainIn);
    }

    // Second stage: chains, meters and mixing. Layers that take a sidechain from another
    // layer come in a second pass, so that layers without one have been processed.
    const int outChannels = output.getNumChannels();
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int d = 0; d < SoundEngine::numSlots; ++d)
        {
            Layer& l = engine.layer (d);
            if (! isRouted (l))
                continue;
            const int sidechainNumber = l.effects.compSidechain.load();
            if ((pass == 0) != (sidechainNumber <= 0))
                continue;

            const float* sideLeft = nullptr;
            const float* sideRight = nullptr;
            if (pass == 1 && sidechainNumber - 1 != d)
                if (const auto* source = engine.sidechainSource (sidechainNumber))
                {
                    sideLeft = source->getReadPointer (0);
                    sideRight = source->getReadPointer (1);
                }

            float* left = l.buffer.getWritePointer (0);
            float* right = l.buffer.getWritePointer (1);
            renderEffectChain (l.chain, left, right, n, sideLeft, sideRight);
            for (auto& slot : l.effectSlots)
                slot.processEffect (left, right, n);

            measureBlockLevels (left, right, n, l.scopeFeed, l.peak, l.rms);

            if (l.muted.load() || (anySolo && ! l.soloed.load()))
            {
                l.gainsKnown = false;
                continue;
            }

            const double p = juce::jlimit (-1.0, 1.0, (double) l.pan.load());
            const double a = (p + 1.0) * juce::MathConstants<double>::pi / 4.0;
            const float w = l.volume.load() * engine.masterVolume.load();
            Layer::MixGains gains;
            gains.left = (float) (std::cos (a) * juce::MathConstants<double>::sqrt2) * w;
            gains.right = (float) (std::sin (a) * juce::MathConstants<double>::sqrt2) * w;
            const float amounts[4] = { l.sendA.load(), l.sendB.load(), l.sendC.load(), l.sendD.load() };
            for (int k = 0; k < 4; ++k)
            {
                gains.sends[0][k] = amounts[k] > 0.0f ? amounts[k] * gains.left : 0.0f;
                gains.sends[1][k] = amounts[k] > 0.0f ? amounts[k] * gains.right : 0.0f;
            }

            // Volume, pan and sends ramp across the chunk from where the last one ended.
            const Layer::MixGains from = l.gainsKnown ? l.lastGains : gains;
            l.lastGains = gains;
            l.gainsKnown = true;
            const int destination = l.output.load();
            if (destination >= 1 && destination <= 4)
            {
                const int c = 2 * (destination - 1);
                engine.groupBus.addFromWithRamp (c, 0, left, n, from.left, gains.left);
                engine.groupBus.addFromWithRamp (c + 1, 0, right, n, from.right, gains.right);
            }
            else
            {
                output.addFromWithRamp (0, outStart, left, n, from.left, gains.left);
                if (outChannels > 1)
                    output.addFromWithRamp (1, outStart, right, n, from.right, gains.right);
            }

            for (int k = 0; k < 4; ++k)
                if (from.sends[0][k] != 0.0f || from.sends[1][k] != 0.0f || gains.sends[0][k] != 0.0f
                    || gains.sends[1][k] != 0.0f)
                {
                    engine.sendBus.addFromWithRamp (2 * k, 0, left, n, from.sends[0][k], gains.sends[0][k]);
                    engine.sendBus.addFromWithRamp (2 * k + 1, 0, right, n, from.sends[1][k], gains.sends[1][k]);
                }
        }
    }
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

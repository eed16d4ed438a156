#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <memory>
#include <vector>
#include "engine/effects/EffectChain.h"
#include "engine/mix/Layer.h"
#include "engine/mix/RenderWorkers.h"
#include "engine/SampleFifo.h"
#include "model/EffectParams.h"
#include "model/KeyFrequencyTable.h"
#include "plugins/PluginSlot.h"

class SongPlayer;
struct LayerStage;

// The one object that makes all the sound of an instrument: 16 layer slots (each also a
// track of the song), the four sends A to D, the four named groups, the master, the
// effect plugin slots of all nine buses and the play order of the layers.
//
// Bus index, wherever a bus is named: 0 the master, 1 to 4 sends A to D, 5 to 8 groups
// 1 to 4; any other value means the master.
//
// Everything runs on the message thread except renderMix (the audio thread, or the
// one thread that renders offline). An engine is prepared for 48000 Hz and 4096
// samples when it is built, so it can render before any device has prepared it.
class SoundEngine
{
public:
    static constexpr int numSlots = 16;
    static constexpr int numSends = 4;
    static constexpr int numGroups = 4;
    static constexpr int numBuses = 9;
    static constexpr int slotsPerBus = 4;
    static constexpr double defaultSampleRate = 48000.0;
    static constexpr int defaultBlockSize = 4096;

    explicit SoundEngine (const KeyFrequencyTable& keyFrequencies);
    ~SoundEngine();

    // Sends back to their default effect and level 1; groups to default effect
    // settings, level 1 and their "Group " names.
    void resetBuses();

    // Every setting of the record to its default, then the send's one effect on.
    static void setSendDefaultEffect (EffectParams& params, int send);

    // The first free slot made a new layer, last in play order; -1 when 16 are active.
    int addLayer();

    // Frees the slot unless it is the last active one.
    void removeLayer (int slot);

    // A copy of the source placed right after it in play order; -1 when 16 are active.
    int duplicateLayer (int sourceSlot);

    // Moves an active slot to a position of the play order (clamped).
    void moveLayer (int slot, int position);

    // The active slots in play order.
    std::vector<int> layerOrder() const;

    // The keys of the active slots become 0, 1, 2 ... in play order.
    void renumberOrderKeys();

    // Gives every chain whose Spool is switched on its tape memory (message thread).
    void ensureSpoolTapes();

    void setLayersBendAndMod (float bend, float mod) noexcept;
    void applyHoldToLayers (double frequency, bool on) noexcept;

    // Prepares every part of the engine for the rate and block size (at least 64), and its
    // plugins, with the plugins made for it later, for blocks of `pluginBlock`: the device's
    // block, which the audio callback hands every plugin (0, or above `block`, means
    // `block`). Longer blocks reach a plugin in pieces of that length (PluginSlot), so an
    // offline render keeps its plugins' blocks whole by rendering in multiples of it.
    // Never while renderMix runs on this engine.
    void prepareEngine (double sampleRate, int block, int pluginBlock = 0);

    // The render buffer of the layer numbered 1 to 16 when that slot is active, else
    // none. audio thread
    const juce::AudioBuffer<float>* sidechainSource (int sourceNumber) const noexcept;

    // audio thread: one block of sound into output channels 0 and 1 from `start` (the
    // caller clears that region first). Layers, then groups, then sends, then the
    // master, in chunks of the prepared block size; then the soft clip and the meters.
    void renderMix (juce::AudioBuffer<float>& output, int start, int numSamples, const juce::MidiBuffer& liveMidi,
                    int keysTarget, const juce::MidiBuffer* trackMidi, SongPlayer* player) noexcept;

    // How many threads help render each block besides the rendering thread itself (0
    // to RenderWorkers::maxWorkers). Up to the number of threads already made it takes
    // effect at once, also while blocks are rendered; more threads are made at the next
    // prepareEngine. Message thread.
    void setRenderWorkers (int count);
    int getRenderWorkers() const noexcept { return wantedWorkers; }

    // The pool and the per-layer state that renderMix hands it. audio thread
    RenderWorkers& renderWorkers() noexcept { return workers; }
    LayerStage& layerStage() noexcept { return *layerStageState; }

    // Render thread: the next chunk starts every gain (layers and bus levels) at its own
    // value instead of ramping from the last chunk's, as after a jump in the song.
    void forgetGainRamps() noexcept;

    int getBlockSize() const noexcept { return blockSize; }
    int getPluginBlockSize() const noexcept { return pluginBlockSize; }
    // Any thread: whether any layer or bus of the engine holds a plugin instance.
    bool holdsPlugins() const noexcept;
    double getSampleRate() const noexcept { return sampleRate; }
    Layer& layer (int slot) noexcept { return *layers[(size_t) slot]; }
    const Layer& layer (int slot) const noexcept { return *layers[(size_t) slot]; }

    //==============================================================================
    EffectParams sends[numSends];
    std::atomic<float> sendLevels[numSends] {};
    std::atomic<float> sendMeters[numSends] {};
    EffectParams groups[numGroups];
    std::atomic<float> groupLevels[numGroups] {};
    std::atomic<float> groupMeters[numGroups] {};
    juce::String groupNames[numGroups];
    PluginSlot busPlugins[numBuses][slotsPerBus];
    EffectParams masterEffects;
    SampleFifo preMasterFeed, postMasterFeed;
    std::atomic<float> preMasterPeak { 0.0f }, preMasterRms { 0.0f };
    std::atomic<float> postMasterPeak { 0.0f }, postMasterRms { 0.0f };
    std::atomic<float> masterVolume { 1.0f };
    const float* soundInLeft = nullptr;
    const float* soundInRight = nullptr;
    int soundInLayer = -1;
    // The layer that sounds the editors' auditions, the note-ons on MIDI channel 16 of the
    // live MIDI: the edited layer, and no other even while the keys play every layer. -1:
    // they go where the keys go. Written by the message thread.
    std::atomic<int> auditionLayer { -1 };
    double orderKeys[numSlots] {};
    const KeyFrequencyTable* keyFrequencies;
    EffectChain masterChain;
    std::unique_ptr<EffectChain> sendChains[numSends];
    std::unique_ptr<EffectChain> groupChains[numGroups];
    juce::AudioBuffer<float> sendBus;    // send k in channels 2k and 2k + 1
    juce::AudioBuffer<float> groupBus;   // group g in channels 2g and 2g + 1
    std::unique_ptr<Layer> layers[numSlots];
    // The storage each layer's MIDI of a block has reserved, room for a full track
    // buffer and as much live MIDI; the layers never copy more into it.
    static constexpr int layerMidiBytes = 16384;

    SoundEngine (const SoundEngine&) = delete;
    SoundEngine& operator= (const SoundEngine&) = delete;

private:
    int blockSize = 0;
    int pluginBlockSize = 0;
    double sampleRate = defaultSampleRate;
    // The levels the sends' and groups' last chunk ended on (render thread); NaN until a
    // chunk has run, so the first one starts at its own level.
    float lastSendLevels[numSends];
    float lastGroupLevels[numGroups];

    int wantedWorkers = 0;
    std::unique_ptr<LayerStage> layerStageState;
    // Last, so that its threads stop before anything they render is destroyed.
    RenderWorkers workers;
};

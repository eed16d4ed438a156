#pragma once
#include "engine/mix/Layer.h"
#include "engine/mix/RenderWorkers.h"
#include <atomic>

// The layers' and the buses' part of one chunk, handed to the render workers. First
// come the sends that no layer feeds in this chunk and whose sidechain hears no layer
// rendered in it: their chains hear only silence, so they wait for nothing. Then, for
// count layers, task i renders the source of the i-th layer of the single-threaded
// order (unless a sidechained layer already did), task count + i that layer's chain,
// waiting only for its own source and the layer its sidechain comes from. Then the four
// groups, the master's sum and the other sends: each sums its layers in that order as
// their chains are done; a bus then waits for the layer its sidechain hears, and runs
// its own chain (a group not when it is silent and its tail has died away). Its
// buffers are made when the engine is prepared.
struct LayerStage final : RenderWorkers::Job
{
    static constexpr int slots = 16;

    // Message thread, while nothing renders: reserves the MIDI and copy buffers.
    void prepare (int blockSize);

    // audio thread: the order and the sidechain dependencies of this chunk.
    void plan (SoundEngine& engine) noexcept;

    void runTask (int index) noexcept override;
    // The master's sum, the groups and the sends: each keeps to one thread (key 0, the
    // rendering thread's, the master's; 1 to 4 the groups, 5 to 8 the sends).
    int leafKey (int index) const noexcept override;

    // This chunk's input (set by renderLayers).
    SoundEngine* engine = nullptr;
    const juce::MidiBuffer* liveMidi = nullptr;
    int keysTarget = -1;
    const juce::MidiBuffer* trackMidi = nullptr;
    int midiOffset = 0;
    int numSamples = 0;
    SongPlayer* player = nullptr;

    static constexpr int groups = 4;
    static constexpr int sends = 4;
    int taskCount() const noexcept { return sends + 2 * count + groups + 1; }

    // The plan.
    bool anySolo = false;
    // Whether the chunk's work is more than the rendering thread's alone: some layer plays
    // or may start to (voices, MIDI, a plugin, clips, the sound input, a chain still
    // sounding), or a group's chain runs. Only the send buses' chains left, and only the
    // rendering thread renders: the workers sleep.
    bool busy = false;
    int count = 0;
    int order[slots] {};
    int sideSource[slots] {};      // the layer heard as sidechain, or -1
    bool sideBeforeChain[slots] {}; // heard as it was before its own chain
    bool keepCopy[slots] {};        // some layer hears this one before its chain

    // Each layer's mix, read once per chunk: heard at all (not muted, not silenced by a
    // solo), its gains into its destination and its four sends, the group it feeds (or
    // -1 for the master), and the gains its ramps start from.
    bool audible[slots] {};
    Layer::MixGains gains[slots] {};
    Layer::MixGains rampFrom[slots] {};
    int group[slots] {};

    // The groups: level, channels, the layer their sidechain hears (or -1), and whether
    // the chain ran this chunk (so the group goes into the output).
    float groupLevels[groups] {};
    float* groupChannels[groups][2] {};
    int groupSideSource[groups] {};
    bool groupRan[groups] {};
    // The output's channels from the chunk's start (the second none for a mono
    // output), and its "is clear" flag, kept by the master's task as it adds.
    float* masterChannels[2] {};
    bool masterClear = false;
    // The sends: levels and channels taken once for the chunk; the first unfedSends of
    // sendOrder need no layer, the others come after the groups.
    float sendLevels[sends] {};
    float* sendChannels[sends][2] {};
    int unfedSends = 0;
    int sendOrder[sends] {};
    int sendSideSource[sends] {};
    std::atomic<bool> sourceStarted[slots] {}, sourceDone[slots] {}, chainDone[slots] {};
    juce::MidiBuffer midi[slots];                 // each layer's MIDI of the chunk
    juce::AudioBuffer<float> preChain[slots];     // a source's sound before its chain

private:
    // What task `index` of the chunk's order is, and for which layer (its slot), group
    // or send.
    struct Task
    {
        enum Kind { source, chain, group, master, send } kind;
        int which;
    };
    Task taskAt (int index) const noexcept;

    void ensureSource (int d) noexcept;
    void renderChain (int d) noexcept;
    void renderGroup (int g) noexcept;
    void renderSend (int k) noexcept;
    void renderMaster() noexcept;
    // Adds the heard layers that feed the bus (group g, or send k when g is -1) into its
    // channels, in the layers' order, each once its chain is done.
    void sumLayers (int g, int k, float* left, float* right) noexcept;
};


// audio thread (or the offline renderer): renders one chunk of every active layer:
// MIDI routing and filtering, the sound source, clips and sound input, the chain and
// the plugins, the meters, then the fader and pan into the output (from outStart),
// the groups and the sends. Called only by SoundEngine::renderMix.
void renderLayers (SoundEngine& engine, juce::AudioBuffer<float>& output, int outStart, int numSamples,
                   const juce::MidiBuffer& liveMidi, int keysTarget, const juce::MidiBuffer* trackMidi,
                   int midiOffset, SongPlayer* player) noexcept;

// Message thread: gives the slot a new layer's settings and sound, clears its mute,
// solo and plugins, names it after its slot, and asks the audio thread to silence its
// voices and clear its chain at the next block.
void resetLayer (SoundEngine& engine, int slot);

// Message thread: empties the layer's instrument slot and its four effect slots.
void clearLayerPlugins (SoundEngine& engine, int slot);

// Message thread: the target gets a new instance of the source's plugin with the same
// state (a separate instance), or becomes empty. An entry kept from a song whose plugin
// could not be opened is copied along.
void copyPluginSlot (PluginSlot& source, PluginSlot& target);

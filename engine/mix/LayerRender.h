#pragma once
#include "engine/mix/Layer.h"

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

#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include "plugins/PluginHost.h"
#include "plugins/PluginSlot.h"

// Plugin slots in songs: the plugin slot object that files hold for a filled slot
// ("plugin": the plugin's description as one line of XML, "state": its saved state in the
// framework's memory-block text form), written and read here for the layer and project files.
//
// A song names its plugins by description only: a plugin is opened only when it is one the
// host's known list holds (by unique id, or by name and maker), from the known entry, never
// from a path the file gives. A plugin that cannot be opened leaves its slot empty, and the
// slot keeps the entry so that the next save writes it back unchanged.

// The plugin slot object of an instance: its description and its current state. Message
// thread, while the audio thread may be playing the instance.
juce::var savePluginToSong (juce::AudioPluginInstance& instance);

// A new instance of the plugin that the entry names, with its saved state when that reads
// (otherwise the plugin's default state), or none with `error` set: "the song does not say
// which plugin" when the entry has no readable description, otherwise the plugin's name,
// ": " and why it could not be opened. Not yet in any slot. Message thread.
std::unique_ptr<juce::AudioPluginInstance> loadPluginFromSong (PluginHost& host, const juce::var& entry,
                                                               juce::String& error);

// The slot object for the slot: its instance's, or the entry it keeps from a song whose
// plugin could not be opened; void when it holds neither. Message thread.
juce::var pluginSlotToSong (const PluginSlot& slot);

// Replaces whatever the slot held with the plugin the entry names: an entry that is void or
// null empties the slot; one that cannot be opened empties it, is kept for saving when it
// names a plugin, and adds its error text to `problems` (when given). Message thread.
void restorePluginSlotFromSong (PluginSlot& slot, const juce::var& entry, juce::StringArray* problems);

#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include "plugins/PluginSlot.h"

// Plugin slots in songs: the plugin slot object that files hold for a filled slot
// ("plugin": the plugin's description as one line of XML, "state": its saved state in the
// framework's memory-block text form), written and read here for the layer and project files.
//
// The program does not open plugins from files yet. A slot object read from a file is kept,
// word for word, in a stand-in instance (KeptPlugin) installed in the slot and bypassed, so
// the slot stays filled and the next save writes the object back unchanged; nothing is ever
// loaded from a path that a file names. A kept instrument leaves its layer silent, as a
// plugin that cannot play would; a kept effect passes the sound through.

// The stand-in for a plugin read from a file: it holds the slot object it came from, reports
// that plugin's description and state, and makes no sound of its own.
class KeptPlugin final : public juce::AudioPluginInstance
{
public:
    KeptPlugin (const juce::var& slotObject, const juce::PluginDescription& description);

    // The slot object as read from the file.
    const juce::var& getSlotObject() const noexcept { return slotObject; }

    void fillInPluginDescription (juce::PluginDescription& d) const override { d = description; }
    const juce::String getName() const override { return description.name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}   // audio thread: passes through
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return description.isInstrument; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void*, int) override {}

private:
    juce::var slotObject;
    juce::PluginDescription description;
};

// The plugin slot object of an instance: a kept plugin gives back the object it was read
// from; any other instance its description and its current state. Message thread.
juce::var savePluginToSong (juce::AudioPluginInstance& instance);

// The slot object for the slot, or void when it holds nothing. Message thread.
juce::var pluginSlotToSong (const PluginSlot& slot);

// Replaces whatever the slot held with the plugin the entry names: an entry that is void or
// null empties the slot; an entry without a readable description empties it and adds "the
// song does not say which plugin" to the problems (when given); any other entry is kept in a
// bypassed KeptPlugin and adds the plugin's name followed by ": it could not be opened".
// Message thread.
void restorePluginSlotFromSong (PluginSlot& slot, const juce::var& entry, juce::StringArray* problems,
                                double sampleRate, int blockSize);

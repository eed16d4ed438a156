#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>

// One plugin place: a layer's instrument slot or one of the four effect slots of a
// layer or a bus. The audio thread reaches the instance only through
// renderInstrument and processEffect, each of which tries the slot's spin lock once
// and passes the sound through untouched when it cannot play (lock busy, slot empty,
// bypassed, scratch buffer too small). The message thread swaps instances under the
// same lock, so the audio thread never sees a half-installed plugin.
//
// Installing and emptying go through PluginHost::installPluginInstance, which also
// closes the windows of the instance that leaves.
class PluginSlot
{
public:
    PluginSlot() = default;
    ~PluginSlot();

    // audio thread: runs the instrument from the MIDI and writes its first two output
    // channels to left and right (a one-channel instrument to both). False, with the
    // channels untouched, when the slot cannot play this block. The plugin is given the
    // slot's own copy of the MIDI, since a hosted plugin replaces the buffer it is given
    // with its own output. `foundEmpty`, when given, tells whether the slot was seen empty
    // under its lock (a busy slot is not known to be empty), so the caller can play
    // something else in its place.
    bool renderInstrument (float* left, float* right, int numSamples, const juce::MidiBuffer& midi,
                           bool* foundEmpty = nullptr) noexcept;

    // audio thread: processes left and right in place. A one-channel plugin hears the
    // average of the two and its output goes to both; a plugin with more channels gets
    // silence on the others and only its first two outputs are heard. False, with the
    // signal unchanged, when the slot cannot play this block or the plugin has no
    // channels.
    bool processEffect (float* left, float* right, int numSamples) noexcept;

    // The engine's prepare (message thread, while no block renders this slot): remembers
    // the rate and block size for later installs and prepares the instance, if any, and
    // the scratch buffer for them, under the slot's lock.
    void prepare (double sampleRate, int blockSize);

    // Message thread: the new instance (possibly empty) replaces the old one under the
    // slot's lock and the bypass flag is cleared; the old instance comes back to the
    // caller, still prepared, for it to close and delete. A new instance is made ready
    // (buses, rate, block, scratch, MIDI room) before the lock is taken.
    std::unique_ptr<juce::AudioPluginInstance> exchange (std::unique_ptr<juce::AudioPluginInstance> newInstance);

    // A thread that holds the engine away from the audio thread (an export between its
    // files): clears what the plugin still rings with, under the slot's lock.
    void resetSound();

    // Message thread (the audio thread learns it from renderInstrument, under the lock).
    bool isEmpty() const noexcept { return instance == nullptr; }
    juce::AudioPluginInstance* getInstance() const noexcept { return instance.get(); }
    double getPreparedRate() const noexcept { return preparedRate; }
    int getPreparedBlockSize() const noexcept { return preparedBlock; }

    // Room for one block of MIDI, as much as a layer's MIDI can hold.
    static constexpr int midiBytes = 16384;

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::SpinLock lock;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;             // the plugin's own copy of a block's MIDI
    std::atomic<bool> bypassed { false };

    // What a song said this slot held when that plugin could not be opened: the slot
    // stays empty, and the next save writes the entry back unchanged so the plugin's
    // settings are not lost. Anything installed here drops it. Message thread.
    juce::var unopenedEntry;

    PluginSlot (const PluginSlot&) = delete;
    PluginSlot& operator= (const PluginSlot&) = delete;

private:
    double preparedRate = 48000.0;
    int preparedBlock = 4096;

    static int channelsNeeded (const juce::AudioPluginInstance& plugin) noexcept;
    static void makeReady (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);
    void copyMidi (const juce::MidiBuffer& source) noexcept;
};

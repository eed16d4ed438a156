#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>

// One plugin place: a layer's instrument slot or one of the four effect slots of a
// layer or a bus. The audio thread reaches the instance only through
// renderInstrument and processEffect, each of which tries the slot's spin lock once
// and passes the sound through untouched when it cannot play (lock busy, slot empty,
// bypassed, no channels). The message thread swaps instances under the same lock, so
// the audio thread never sees a half-installed plugin.
//
// Installing and emptying go through PluginHost::installPluginInstance, which also
// closes the windows of the instance that leaves.
class PluginSlot
{
public:
    PluginSlot() = default;
    ~PluginSlot();

    // audio thread: runs the instrument from the MIDI and writes its main output to left
    // and right (a one-channel output to both). False, with the channels untouched, when the
    // slot cannot play this block. The plugin is given the slot's own copy of the MIDI,
    // since a hosted plugin replaces the buffer it is given with its own output. `foundEmpty`,
    // when given, tells whether the slot was seen empty under its lock (a busy slot is not
    // known to be empty), so the caller can play something else in its place.
    //
    // A block longer than the one the plugin was prepared for is played in pieces of the
    // prepared length (the last one shorter), each with its own part of the MIDI: some
    // plugins work only in blocks of the length they were prepared for.
    bool renderInstrument (float* left, float* right, int numSamples, const juce::MidiBuffer& midi,
                           bool* foundEmpty = nullptr) noexcept;

    // audio thread: processes left and right in place, in pieces as above. A plugin whose
    // main input is mono hears the average of the two, a stereo (or wider) one left and
    // right; its other inputs (a sidechain, further channels) get silence. A mono main output
    // goes to both sides, a wider one is heard by its first two channels. False, with the
    // signal unchanged, when the slot cannot play this block or the plugin has no channels.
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
    // Any thread: whether an instance is in the slot, and whether it plays (there and not
    // bypassed), as last installed; read without the lock.
    bool holdsInstance() const noexcept { return holding.load (std::memory_order_relaxed); }
    bool isPlaying() const noexcept { return holdsInstance() && ! bypassed.load (std::memory_order_relaxed); }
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
    std::atomic<bool> holding { false };

    // The channels of the instance's buffer, and how many of them its main input and main
    // output bus have (the first of the buffer's channels, in both directions).
    struct Channels
    {
        int total = 0, mainIn = 0, mainOut = 0;
    };
    // The instance's, taken when it was installed or last prepared; guarded by the lock.
    Channels layout;
    static Channels channelsOf (const juce::AudioPluginInstance& plugin) noexcept;
    // The scratch buffer's channels: all of the instance's, at least 2.
    static int channelsNeeded (const Channels& channels) noexcept;
    static void makeReady (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);
    // audio thread, under the lock: whether the instance can play a block.
    bool canPlay (int numSamples) const noexcept
    {
        return instance != nullptr && ! bypassed.load() && numSamples > 0 && layout.total >= 1
               && scratch.getNumChannels() >= layout.total && scratch.getNumSamples() > 0;
    }
    // audio thread, under the lock: the block's MIDI from sample `from` to before `end`,
    // moved to start at 0.
    void copyMidi (const juce::MidiBuffer& source, int from, int end, bool wholeBlock) noexcept;
};

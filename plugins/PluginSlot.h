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
class PluginSlot
{
public:
    PluginSlot() = default;
    ~PluginSlot();

    // audio thread: runs the instrument from the MIDI and writes its first two output
    // channels to left and right (a one-channel instrument to both). False, with the
    // channels untouched, when the slot cannot play this block. `foundEmpty`, when
    // given, tells whether the slot was seen empty under its lock (a busy slot is not
    // known to be empty), so the caller can play something else in its place.
    bool renderInstrument (float* left, float* right, int numSamples, juce::MidiBuffer& midi,
                           bool* foundEmpty = nullptr) noexcept;

    // audio thread: processes left and right in place. A one-channel plugin hears the
    // average of the two and its output goes to both. False, with the signal
    // unchanged, when the slot cannot play this block or the plugin has no channels.
    bool processEffect (float* left, float* right, int numSamples) noexcept;

    // Message thread (or the engine's prepare, while no block renders): prepares the
    // instance, if any, for the rate and block size and sizes the scratch buffer for
    // that many samples, under the slot's lock.
    void prepare (double sampleRate, int blockSize);

    // Message thread: the new instance (possibly empty) replaces the old one under the
    // slot's lock and the bypass flag is cleared; the old instance is released and
    // deleted after the lock is let go. A non-empty instance is prepared first.
    void install (std::unique_ptr<juce::AudioPluginInstance> newInstance, double sampleRate, int blockSize);

    // Message thread (the audio thread learns it from renderInstrument, under the lock).
    bool isEmpty() const noexcept { return instance == nullptr; }
    juce::AudioPluginInstance* getInstance() const noexcept { return instance.get(); }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::SpinLock lock;
    juce::AudioBuffer<float> scratch;
    std::atomic<bool> bypass { false };

    PluginSlot (const PluginSlot&) = delete;
    PluginSlot& operator= (const PluginSlot&) = delete;

private:
    static int channelsNeeded (const juce::AudioPluginInstance& plugin) noexcept;
};

#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <memory>
#include "engine/SharedSnapshot.h"

// Plays one prepared sound once, from its start, on top of the output: the audition of a
// voice or a sound file. The message thread hands it a finished buffer; the audio thread
// only reads it, so a play or stop never waits for the device.
class PreviewPlayer
{
public:
    PreviewPlayer() = default;

    // Message thread: plays the sound (none stops) from its first sample, replacing what
    // played.
    void play (std::shared_ptr<const juce::AudioBuffer<float>> sound);

    // Any thread: nothing more is added from the next block on.
    void stop() noexcept { position.store (-1); }

    // Any thread: whether a sound is still being played.
    bool isPlaying() const noexcept { return position.load() >= 0; }

    // audio thread: adds the next samples of the sound to every channel of the output from
    // `start` (channels beyond the sound's get its last one) and moves on; stops at the
    // sound's end. Never allocates, frees or locks.
    void addTo (juce::AudioBuffer<float>& output, int start, int numSamples) noexcept;

    PreviewPlayer (const PreviewPlayer&) = delete;
    PreviewPlayer& operator= (const PreviewPlayer&) = delete;

private:
    SharedSnapshot<const juce::AudioBuffer<float>> sound;
    std::atomic<juce::int64> position { -1 };
};

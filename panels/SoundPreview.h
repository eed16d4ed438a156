#pragma once
#include "engine/SharedSnapshot.h"
#include "model/AudioData.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

// Plays one sound file once, from its start, into the program's output: the sounds
// panel's "hear it". The message thread decodes the file and publishes it; the audio
// thread adds it to its blocks, resampled to the device rate, without allocating,
// freeing or locking. A new sound replaces the one playing.
class SoundPreview
{
public:
    SoundPreview() = default;

    // Message thread: decodes the file and starts it. False, with `error` set, when it
    // cannot be read.
    bool play (const juce::File& file, juce::String& error);
    // Message thread: starts a sound already decoded.
    void play (std::shared_ptr<const AudioData> sound);
    // Message thread: stops and lets go of the sound (so its file can be moved).
    void stop();

    // Audio thread: adds the preview to channels 0 and 1 of `output` from `start`.
    void renderAdding (juce::AudioBuffer<float>& output, int start, int numSamples, double deviceRate) noexcept;

    // Whether a sound is playing (any thread).
    bool isPlaying() const noexcept { return finished.load() != started.load(); }

    float gain = 0.8f;

private:
    // A sound with the number of the play that started it, so the audio thread starts
    // from the beginning exactly when a new one arrives.
    struct Playing
    {
        std::shared_ptr<const AudioData> data;
        int number = 0;
    };

    SharedSnapshot<const Playing> current;
    int plays = 0;                          // message thread
    std::atomic<int> started { 0 }, finished { 0 };

    // Audio thread only.
    int heardNumber = 0;
    double position = 0.0;
};

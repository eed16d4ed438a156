#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <functional>
#include <map>
#include <memory>
#include "files/VoicePreviewCache.h"
#include "model/AudioData.h"

class PreviewPlayer;
struct LibraryVoice;

// The audition of a sound file or a library voice that the sounds panel and the voice
// library start: the sound made ready at the device rate (a sound file resampled, at most
// a minute of it; a voice rendered playing its phrase), kept for the life of the window
// per file version and rate, and handed to the one preview player. Message thread.
class Previews
{
public:
    // Where decoded sound files come from (the window's cache shared with the clips).
    using DecodedSound = std::function<std::shared_ptr<AudioData> (const juce::String& path, juce::String& error)>;

    Previews (PreviewPlayer& player, DecodedSound decodedSound);

    // Plays a sound file from its start; false (nothing changes) when it cannot be read.
    bool previewSound (const juce::File& file, double deviceRate);
    // Plays a library voice's audition from its start.
    void previewVoice (const LibraryVoice& voice, double deviceRate);
    void stop();

    // Whether this file's audition is playing now.
    bool isPlaying (const juce::File& file) const;

    // The file last started (kept after it ends).
    const juce::String& previewFile() const noexcept { return lastFile; }
    size_t soundsKept() const noexcept { return sounds.size(); }
    size_t voicesKept() const noexcept { return voices.size(); }

    // What a sound's audition is kept under: "sound@", the path, "@", its modification time
    // in milliseconds since 1970, "@" and the rate without decimals.
    static juce::String soundKey (const juce::File& file, double deviceRate);

    // Two channels at the device rate, linearly interpolated from the sound, at most one
    // minute long and at least one sample.
    static juce::AudioBuffer<float> resampledForPreview (const AudioData& sound, double deviceRate);

private:
    PreviewPlayer& player;
    DecodedSound decodedSound;
    std::map<juce::String, std::shared_ptr<const juce::AudioBuffer<float>>> sounds;
    VoicePreviewCache voices;
    juce::String lastFile;

    void start (std::shared_ptr<const juce::AudioBuffer<float>> buffer, const juce::File& file);
};

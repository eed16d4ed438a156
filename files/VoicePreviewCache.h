#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <map>
#include <memory>

struct LibraryVoice;

// The auditions already rendered, kept while the program runs, so that clicking a voice
// again plays at once. A voice is rendered again when its file has changed since or the
// device runs at another rate. Message thread.
class VoicePreviewCache
{
public:
    // The voice's audition at the rate, rendered now when it is not kept yet.
    std::shared_ptr<const juce::AudioBuffer<float>> audition (const LibraryVoice& voice, double sampleRate);

    // What an audition is kept under: the voice file's full path, "@", its modification
    // time in milliseconds since 1970, "@" and the rate.
    static juce::String keyOf (const LibraryVoice& voice, double sampleRate);

    size_t size() const noexcept { return kept.size(); }

private:
    std::map<juce::String, std::shared_ptr<const juce::AudioBuffer<float>>> kept;
};

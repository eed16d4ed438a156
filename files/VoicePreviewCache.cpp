/*
 * Turns a voice file's path and time plus the rate into a map key, rendering only on a miss.
 */
#include "files/VoicePreviewCache.h"
#include "files/VoiceLibrary.h"
#include "files/VoicePreview.h"

juce::String VoicePreviewCache::keyOf (const LibraryVoice& voice, double sampleRate)
{
    return voice.file.getFullPathName() + "@" + juce::String (voice.file.getLastModificationTime().toMilliseconds()) + "@"
         + juce::String (sampleRate);
}

std::shared_ptr<const juce::AudioBuffer<float>> VoicePreviewCache::audition (const LibraryVoice& voice, double sampleRate)
{
    // Indexing inserts a null pointer for a new key, so null below means not rendered yet.
    auto& sound = kept[keyOf (voice, sampleRate)];
    if (sound == nullptr)
        sound = std::make_shared<const juce::AudioBuffer<float>> (renderVoicePreview (voice, sampleRate));
    return sound;
}

/*
 * Turns a sound file into shared AudioData: the reader decodes it, a failure becomes a message and
 * a null result, and a usable sound is moved into a new object. The extension list is the one
 * source for both the wildcard form and the file check.
 */
#include "model/AudioFileLoading.h"
#include "model/SoundFileReader.h"

namespace
{
// The shortest sound worth keeping as a clip.
constexpr int fewestFrames = 16;
} // namespace

const juce::String& soundFileExtensions()
{
    static const juce::String extensions ("wav;aif;aiff;flac;ogg;mp3;m4a;aac");
    return extensions;
}

const juce::String& soundFileWildcards()
{
    // Only the separators are replaced, so the first extension needs its own prefix: "wav;aif"
    // becomes "*.wav;*.aif".
    static const juce::String wildcards = "*." + soundFileExtensions().replace (";", ";*.");
    return wildcards;
}

bool isSoundFile (const juce::File& file) { return file.hasFileExtension (soundFileExtensions()); }

std::shared_ptr<AudioData> loadAudioData (const juce::File& file, juce::String& error)
{
    const auto name = file.getFileName();
    SoundFileFailure failure;
    auto sound = readSoundFile (file, { SoundChannels::leftAndRight, maxAudioFileSeconds }, failure);

    if (! sound)
    {
        switch (failure.kind)
        {
            case SoundFileFailure::notThere: error = name + " is not there"; break;
            case SoundFileFailure::decoder: error = name + ": " + failure.message; break;
            case SoundFileFailure::unreadable: error = "could not read " + name; break;
        }
        return nullptr;
    }

    if (sound->buffer.getNumSamples() < fewestFrames)
    {
        error = name + " has no sound in it";
        return nullptr;
    }

    auto data = std::make_shared<AudioData>();
    data->sampleRate = sound->sampleRate;
    data->bitsPerSample = sound->bitsPerSample;
    data->name = name;
    data->buffer = std::move (sound->buffer);
    // Has to follow the move, because the peaks are computed from data->buffer.
    computeAudioPeaks (*data);
    return data;
}

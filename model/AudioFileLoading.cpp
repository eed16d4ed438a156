#include "model/AudioFileLoading.h"
#include "platform/MediaCodec.h"
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// The rates and channel counts a sound file may claim. A header beyond them is taken as
// damaged rather than allowed to size a buffer.
constexpr double lowestSampleRate = 1000.0;
constexpr double highestSampleRate = 768000.0;
constexpr unsigned int mostChannels = 64;

// A compressed stream cannot hold more than this many samples per channel in one byte
// (even a silent FLAC stream needs a few bytes per 65535 samples; the smallest MP3 frame
// takes 72 bytes for 576 samples), so a claimed length beyond it is a damaged header
// and is not believed.
constexpr juce::int64 mostSamplesPerByte = 16384;
constexpr juce::int64 mostMp3SamplesPerByte = 64;

bool isUncompressed (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}

bool isSystemCodecFile (const juce::File& file)
{
    const auto extension = file.getFileExtension().trimCharactersAtStart (".");
    return extension.equalsIgnoreCase ("m4a") || extension.equalsIgnoreCase ("aac") || extension.equalsIgnoreCase ("mp4");
}

std::shared_ptr<AudioData> loadWithSystemCodec (const juce::File& file, const juce::String& name, juce::String& error)
{
    std::vector<float> samples;
    int channels = 0;
    double sampleRate = 0.0;
    std::string message;

    if (! decodeWithSystemCodec (file, samples, channels, sampleRate, maxAudioFileSeconds, message))
    {
        error = name + ": " + juce::String::fromUTF8 (message.c_str());
        return nullptr;
    }

    const auto frames = (int) (samples.size() / (size_t) channels);
    auto data = std::make_shared<AudioData>();
    data->sampleRate = sampleRate;
    data->name = name;
    data->buffer.setSize (2, frames);

    float* left = data->buffer.getWritePointer (0);
    float* right = data->buffer.getWritePointer (1);
    const int rightChannel = channels >= 2 ? 1 : 0;

    for (int f = 0; f < frames; ++f)
    {
        const float* frame = samples.data() + (size_t) f * (size_t) channels;
        left[f] = frame[0];
        right[f] = frame[rightChannel];
    }

    computeAudioPeaks (*data);
    return data;
}
} // namespace

bool claimsPlausibleFormat (const juce::AudioFormatReader& reader)
{
    return reader.sampleRate >= lowestSampleRate && reader.sampleRate <= highestSampleRate
        && reader.numChannels >= 1 && reader.numChannels <= mostChannels;
}

juce::int64 believableLength (const juce::AudioFormatReader& reader, juce::int64 fileBytes, juce::int64 limit)
{
    auto length = std::min (reader.lengthInSamples, limit);

    if (isUncompressed (reader))
    {
        const auto bytesPerFrame = (juce::int64) reader.numChannels * std::max (1, (int) reader.bitsPerSample / 8);
        length = std::min (length, fileBytes / bytesPerFrame);
    }
    else
    {
        const bool isMp3 = reader.getFormatName() == "MP3 file";
        length = std::min (length, fileBytes * (isMp3 ? mostMp3SamplesPerByte : mostSamplesPerByte));
    }

    return std::max<juce::int64> (length, 0);
}

std::shared_ptr<AudioData> loadAudioData (const juce::File& file, juce::String& error)
{
    const auto name = file.getFileName();
    const bool isThere = file.getFullPathName().isNotEmpty() && file.existsAsFile();

    if (! isThere)
    {
        error = name + " is not there";
        return nullptr;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader != nullptr && claimsPlausibleFormat (*reader))
    {
        const auto length = believableLength (*reader, file.getSize(), (juce::int64) (reader->sampleRate * maxAudioFileSeconds));

        if (length < 16)
        {
            error = name + " has no sound in it";
            return nullptr;
        }

        auto data = std::make_shared<AudioData>();
        data->sampleRate = reader->sampleRate;
        data->name = name;
        data->buffer.setSize (2, (int) length);
        data->buffer.clear();
        reader->read (&data->buffer, 0, (int) length, 0, true, true);

        computeAudioPeaks (*data);
        return data;
    }

    if (reader == nullptr && isSystemCodecFile (file))
        return loadWithSystemCodec (file, name, error);

    error = "could not read " + name;
    return nullptr;
}

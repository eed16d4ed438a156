#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

// Other programs' view of exported files: ffprobe's reading of the first audio stream,
// ffmpeg's decoding and flac's own test of a FLAC file. Tests skip these checks when the program is missing.
namespace externaltools
{
inline bool found (const char* program)
{
    juce::ChildProcess which;
    return which.start (juce::StringArray { "which", program }) && which.readAllProcessOutput().isNotEmpty()
        && which.getExitCode() == 0;
}

struct Probe
{
    bool ok = false;
    juce::String codec;
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0.0;
};

// What ffprobe reads of the file's first audio stream.
inline Probe probe (const juce::File& file)
{
    Probe p;
    juce::ChildProcess ffprobe;
    if (! ffprobe.start (juce::StringArray { "ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                             "stream=codec_name,sample_rate,channels:format=duration", "-of",
                                             "default=noprint_wrappers=1", file.getFullPathName() }))
        return p;

    const auto lines = juce::StringArray::fromLines (ffprobe.readAllProcessOutput());
    if (ffprobe.getExitCode() != 0)
        return p;

    for (const auto& line : lines)
    {
        const auto key = line.upToFirstOccurrenceOf ("=", false, false);
        const auto value = line.fromFirstOccurrenceOf ("=", false, false);
        if (key == "codec_name") p.codec = value;
        if (key == "sample_rate") p.sampleRate = value.getIntValue();
        if (key == "channels") p.channels = value.getIntValue();
        if (key == "duration") p.seconds = value.getDoubleValue();
    }
    p.ok = p.codec.isNotEmpty();
    return p;
}

// The file as the ffmpeg program decodes it (two channels of floats at the file's rate,
// with whatever trimming its reader applies); empty when it cannot.
inline juce::AudioBuffer<float> decodeWithFfmpeg (const juce::File& file)
{
    const auto raw = file.getSiblingFile (file.getFileNameWithoutExtension() + " decoded.f32");
    juce::ChildProcess ffmpeg;
    if (! ffmpeg.start (juce::StringArray { "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i",
                                            file.getFullPathName(), "-ac", "2", "-f", "f32le", "-c:a", "pcm_f32le",
                                            raw.getFullPathName() }))
        return {};
    ffmpeg.readAllProcessOutput();

    juce::MemoryBlock bytes;
    if (ffmpeg.getExitCode() != 0 || ! raw.loadFileAsData (bytes))
        return {};
    raw.deleteFile();

    const auto* samples = static_cast<const float*> (bytes.getData());
    const int frames = (int) (bytes.getSize() / (2 * sizeof (float)));
    juce::AudioBuffer<float> sound (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            sound.setSample (c, i, samples[2 * i + c]);
    return sound;
}

// True when `flac -t` finds the file sound.
inline bool flacTestPasses (const juce::File& file)
{
    juce::ChildProcess flac;
    if (! flac.start (juce::StringArray { "flac", "-t", "-s", file.getFullPathName() }))
        return false;
    flac.readAllProcessOutput();
    return flac.getExitCode() == 0;
}
} // namespace externaltools

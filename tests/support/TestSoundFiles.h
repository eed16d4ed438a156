#pragma once
#include <juce_core/juce_core.h>
#include <cstdint>
#include <vector>

// Sound files made by tests at run time, so no binary fixtures are kept in the tree.
namespace testsound
{
// One vector per channel, all of the same length.
using Channels = std::vector<std::vector<float>>;

// Channels of sines, one frequency per channel.
Channels sines (std::initializer_list<double> frequencies, double sampleRate, int length, float amplitude = 0.5f);

// Writes the channels with the framework's writer for the file's extension (wav, aif,
// flac, ogg). True when written.
bool writeSound (const juce::File& file, const Channels& channels, double sampleRate, int bitsPerSample = 24);

// Overwrites `size` bytes of a file (little-endian `value`), `offset` bytes after the
// first place where `marker` stands: for damaging headers on purpose.
bool patchBytes (const juce::File& file, const char* marker, int offset, uint32_t value, int size = 4);

// True when the ffmpeg program can be run; tests that need it skip cleanly otherwise.
bool ffmpegAvailable();

// Runs ffmpeg with the arguments (after "ffmpeg -hide_banner -loglevel error -y") and
// waits for it; true when it ran and exited with 0.
bool runFfmpeg (const juce::StringArray& arguments);

// A name in the temporary folder that no other test process picks: tests run in parallel
// processes, and a shared name lets one of them delete another's files.
juce::File uniqueTemporaryFile (const juce::String& prefix);

// A folder in the temporary folder that is deleted with its contents when the object goes.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& get() const { return folder; }

private:
    juce::File folder;
};
} // namespace testsound

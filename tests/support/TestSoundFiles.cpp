/*
 * Makes sine channels, writes them as sound files, damages chosen bytes, runs ffmpeg and supplies
 * scratch folders. A typical path goes from sines through writeSound into a ScratchFolder, whose
 * destructor removes the results. File and process failures in the writing, patching and ffmpeg
 * helpers come back as false.
 */
#include <unistd.h>
#include "tests/support/TestSoundFiles.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>

namespace testsound
{
Channels sines (std::initializer_list<double> frequencies, double sampleRate, int length, float amplitude)
{
    Channels channels;
    for (double hz : frequencies)
    {
        std::vector<float> channel ((size_t) length);
        for (int i = 0; i < length; ++i)
            channel[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate);
        channels.push_back (std::move (channel));
    }
    return channels;
}

bool writeSound (const juce::File& file, const Channels& channels, double sampleRate, int bitsPerSample)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr || channels.empty())
        return false;

    // FileOutputStream appends to an existing file, so the old one has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    // Takes the middle of the format's quality list, or 0 for formats that offer none; 11 options
    // give index 5.
    const int quality = format->getQualityOptions().isEmpty() ? 0 : format->getQualityOptions().size() / 2;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels.size(), bitsPerSample, {}, quality));
    if (writer == nullptr)
        return false;
    // The writer owns the stream once it has been created. Releasing it earlier would leak it when
    // creation fails; keeping it would delete it twice.
    stream.release();

    // The first channel sets the length for all, so a shorter one would be read past its end.
    const int length = (int) channels.front().size();
    juce::AudioBuffer<float> buffer ((int) channels.size(), length);
    for (size_t c = 0; c < channels.size(); ++c)
        buffer.copyFrom ((int) c, 0, channels[c].data(), length);
    return writer->writeFromAudioSampleBuffer (buffer, 0, length);
}

bool patchBytes (const juce::File& file, const char* marker, int offset, uint32_t value, int size)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;

    // Passing the size keeps zero bytes in the string, so markers behind them are still found.
    const std::string contents (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const auto at = contents.find (marker);
    // The whole patch must fit inside the file, which keeps its length.
    if (at == std::string::npos || at + (size_t) (offset + size) > bytes.getSize())
        return false;

    // Lowest byte first: 0x01020304 with size 4 is stored as 04 03 02 01. The 32-bit value allows
    // a size of 4 at most.
    for (int i = 0; i < size; ++i)
        bytes[at + (size_t) (offset + i)] = (char) ((value >> (8 * i)) & 0xff);
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

bool ffmpegAvailable()
{
    // The static runs the program once per process, and later calls reuse the answer.
    static const bool available = runFfmpeg ({ "-version" });
    return available;
}

bool runFfmpeg (const juce::StringArray& arguments)
{
    juce::StringArray command { "ffmpeg", "-hide_banner", "-loglevel", "error", "-y" };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;
    // Emptying the pipe before waiting keeps ffmpeg from blocking on a full one.
    process.readAllProcessOutput();
    return process.waitForProcessToFinish (120000) && process.getExitCode() == 0;
}

// Only a path is built here; creating the file or folder is left to the caller.
juce::File uniqueTemporaryFile (const juce::String& prefix)
{
    // The process id and a random part keep two processes from sharing one name.
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile (prefix + "-" + juce::String ((int) getpid()) + "-"
                       + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
}

ScratchFolder::ScratchFolder() : folder (uniqueTemporaryFile ("sorvelin-test-sounds"))
{
    // The folder is made at once, so tests can write to the paths that file() returns.
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}
} // namespace testsound

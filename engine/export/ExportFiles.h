#pragma once
#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>


// One file of an export: the layer slot whose sound it holds (-1 for the whole song as
// the user hears it) and the file to write, whose extension chooses the format.
struct ExportTarget
{
    int track = -1;
    juce::File file;
};

// The file of one track in a per-track export: in the chosen file's folder, the chosen
// name without its extension, " - ", the track's name made legal for file names, then
// the chosen extension. `usedNames` holds the lower-case names already given in this
// export; a clash (case ignored) numbers the name with a blank and 2, 3 and so on. The
// name keeps its case; the final name joins the set.
juce::File exportTrackFile (const juce::File& chosen, const juce::String& trackName, juce::StringArray& usedNames);

// A writer for the file's format by its extension (case ignored): "flac" 24-bit FLAC,
// "ogg" 16-bit Ogg Vorbis at three quarters of its quality options, anything else
// 24-bit WAV; stereo at the rate. The sound goes to `writeTo` (the file itself when
// that is left empty), which is emptied first; the writer owns its stream. Empty on
// failure, with the error "could not write " + the file's path, or "could not make a "
// + extension + " file at " + rate + " Hz". `writeFailed` (when given) is set when a write
// to the file fails, also one the writer makes as it closes.
std::unique_ptr<juce::AudioFormatWriter> createExportWriter (const juce::File& file, double sampleRate,
                                                              juce::String& error,
                                                              const juce::File& writeTo = {},
                                                              bool* writeFailed = nullptr);

// One exported sound file being written, in any of the four formats: WAV, FLAC and Ogg
// Vorbis through the framework's writers, MP3 streamed through LAME on a thread of its
// own, so encoding runs beside the render (a few blocks are queued). The sound goes to
// a temporary file beside the target, which replaces the target only when finish()
// succeeds; a file abandoned (destroyed unfinished) leaves the target as it was and no
// partial file behind. One thread at a time.
class ExportFileWriter
{
public:
    ~ExportFileWriter();

    // A writer for the target at the rate, or empty with the error set.
    static std::unique_ptr<ExportFileWriter> create (const juce::File& target, double sampleRate, juce::String& error);

    // Appends a block of the two channels. False when the file could not take it (a full
    // disk, also for the Ogg writer, which does not say so itself).
    bool write (const float* left, const float* right, int numFrames);

    // Closes the file (for MP3: flushes the encoder) and moves it over the target.
    bool finish (juce::String& error);

    bool isMp3() const noexcept { return mp3 != nullptr; }

    class Mp3Queue;

    ExportFileWriter (const ExportFileWriter&) = delete;
    ExportFileWriter& operator= (const ExportFileWriter&) = delete;

private:
    ExportFileWriter() = default;

    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::unique_ptr<Mp3Queue> mp3;
    juce::String writeError;
    bool streamFailed = false;   // a write to the file failed (a full disk)
};

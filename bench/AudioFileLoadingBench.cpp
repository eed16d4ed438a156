/*
 * Times decoding of whole audio files and encoding to MP3, and reports both against the length of
 * the sound. A single BenchFiles object, created on first use, owns the scratch folder; each load
 * benchmark asks it for its format before the timed loop starts, so making the file is not
 * measured. A file that cannot be made or loaded marks its benchmark as skipped with an error, and
 * the others still run.
 */
#include "bench/RealTime.h"
#include "model/AudioFileLoading.h"
#include "platform/MediaCodec.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>

// Loading a five-minute stereo 48 kHz file of each format. The files are made once per
// run in a scratch folder (the compressed ones take a while to encode).
namespace
{
constexpr double rate = 48000.0;
constexpr int frames = 5 * 60 * 48000;

// Owns the scratch folder and everything in it: the destructor deletes the folder with all the
// files made there.
struct BenchFiles
{
    BenchFiles()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sorvelin-bench", {}, false))
    {
        folder.createDirectory();
    }
    ~BenchFiles() { folder.deleteRecursively(); }

    juce::AudioBuffer<float> music() const
    {
        juce::AudioBuffer<float> buffer (2, frames);
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / rate;
            // The two sines add up to at most 0.4 in size, so scaling by 32767 for the MP3 samples
            // stays within 16 bits. The channels differ in pitch, so they are not copies of each
            // other.
            buffer.setSample (0, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t) + 0.1 * std::sin (6000.0 * t)));
            buffer.setSample (1, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t) + 0.1 * std::sin (9000.0 * t)));
        }
        return buffer;
    }

    // The file of the given extension, made on first use; an invalid file when it
    // cannot be made here.
    juce::File get (const juce::String& extension)
    {
        // The file on disk is itself the record that this format has been made; a later call for
        // the same extension returns it at once.
        auto file = folder.getChildFile ("music." + extension);
        if (file.existsAsFile())
            return file;

        const auto buffer = music();
        if (extension == "mp3")
        {
            std::vector<int16_t> samples ((size_t) frames * 2);
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < 2; ++c)
                    samples[(size_t) i * 2 + (size_t) c] = (int16_t) std::lround (32767.0f * buffer.getSample (c, i));
            std::string error;
            return encodeMp3 (file, samples, (int) rate, error) ? file : juce::File();
        }

        if (extension == "m4a")
        {
            // This format is converted from the WAV file, which the nested call makes first if
            // needed. It depends on an ffmpeg program that can be started here; without one the
            // result is an invalid file.
            const auto wav = get ("wav");
            juce::ChildProcess ffmpeg;
            if (! ffmpeg.start (juce::StringArray { "ffmpeg", "-loglevel", "error", "-y", "-i", wav.getFullPathName(),
                                                    "-c:a", "aac", "-b:a", "256k", file.getFullPathName() }))
                return {};
            // Reading until the output ends also waits for ffmpeg to finish, so the exit code is
            // asked for afterwards.
            ffmpeg.readAllProcessOutput();
            return ffmpeg.getExitCode() == 0 && file.existsAsFile() ? file : juce::File();
        }

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension (extension);
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (format == nullptr || ! stream->openedOk())
            return {};
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), rate, 2, extension == "ogg" ? 16 : 24, {}, extension == "ogg" ? 5 : 0));
        if (writer == nullptr)
            return {};
        // The writer owns the stream once it has been created. Releasing before the null check
        // would leak the stream on failure, and not releasing at all would delete it twice.
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        // The writer is destroyed on return, which completes the file before the caller can open
        // it.
        return file;
    }

    juce::File folder;
};

BenchFiles& benchFiles()
{
    // Built at the first call and destroyed at program exit, so the benchmarks share the files and
    // the folder goes last.
    static BenchFiles files;
    return files;
}

void loadFiveMinutes (benchmark::State& state, const char* extension)
{
    const auto file = benchFiles().get (extension);
    if (! file.existsAsFile())
    {
        state.SkipWithError ("the test file could not be made");
        return;
    }

    for (auto _ : state)
    {
        juce::String error;
        auto data = loadAudioData (file, error);
        if (data == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        benchmark::DoNotOptimize (data);
    }
    // The sound's length in seconds: 14,400,000 frames at 48000 give 300.
    reportRealTimeShare (state, frames / rate);
}
} // namespace

// The iteration counts are fixed, so the library does not repeat these long loads to reach a
// minimum time.
BENCHMARK_CAPTURE (loadFiveMinutes, wav, "wav")->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK_CAPTURE (loadFiveMinutes, aiff, "aif")->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK_CAPTURE (loadFiveMinutes, flac, "flac")->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK_CAPTURE (loadFiveMinutes, ogg, "ogg")->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (loadFiveMinutes, mp3, "mp3")->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (loadFiveMinutes, m4a, "m4a")->Unit (benchmark::kMillisecond)->Iterations (1);

// Encoding 30 seconds of stereo 48 kHz sound to MP3, as the export does.
static void encodeThirtySecondsOfMp3 (benchmark::State& state)
{
    constexpr int length = 30 * 48000;
    std::vector<int16_t> samples ((size_t) length * 2);
    // Both channels get the same sine, with a peak of 10000 that fits 16 bits.
    for (int i = 0; i < length; ++i)
        samples[(size_t) i * 2] = samples[(size_t) i * 2 + 1] = (int16_t) std::lround (10000.0 * std::sin (i * 0.05));

    // Each pass encodes to this same path, inside the folder that is deleted at exit.
    const auto file = benchFiles().folder.getChildFile ("encoded.mp3");
    for (auto _ : state)
    {
        std::string error;
        benchmark::DoNotOptimize (encodeMp3 (file, samples, 48000, error));
    }
    reportRealTimeShare (state, length / 48000.0);
}
BENCHMARK (encodeThirtySecondsOfMp3)->Unit (benchmark::kMillisecond)->Iterations (2);

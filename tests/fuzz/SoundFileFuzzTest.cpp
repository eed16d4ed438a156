#include "engine/analysis/PitchDetection.h"
#include "engine/analysis/WaveFrameFile.h"
#include "model/AudioFileLoading.h"
#include "files/LayerJson.h"
#include "platform/MediaCodec.h"
#include "tests/support/TestSoundFiles.h"
#include "tests/fuzz/FuzzMutation.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>

// Damaged sound files of every format the program reads: each of its four sound readers (the
// audio clip loader, the single-cycle wave reader, the pitch analysis loader and the layer
// sample loader) gives a sound of sensible size or its message, quickly and without a crash.

namespace
{
struct GoodFile
{
    juce::String extension;
    std::string bytes;
};

// Short files made by the program's writers and the framework's: WAV at 16 and 24 bits, AIFF,
// FLAC, Ogg Vorbis, MP3 and (when the ffmpeg program is there) an AAC file in MP4.
std::vector<GoodFile> goodFiles (const testsound::ScratchFolder& scratch)
{
    std::vector<GoodFile> files;
    const auto sound = testsound::sines ({ 220.0, 331.0 }, 8000.0, 2400);
    const std::pair<const char*, int> formats[] = { { "wav", 16 }, { "wav", 24 }, { "aif", 24 }, { "flac", 24 }, { "ogg", 16 } };
    int index = 0;
    for (auto [extension, bits] : formats)
    {
        const auto file = scratch.file ("good" + juce::String (index++) + "." + extension);
        if (testsound::writeSound (file, sound, 8000.0, bits))
            files.push_back ({ extension, fuzz::readBytes (file) });
    }

    std::vector<int16_t> interleaved;
    for (int i = 0; i < 4800; ++i)
    {
        interleaved.push_back ((int16_t) (8000.0 * std::sin (i * 0.05)));
        interleaved.push_back ((int16_t) (8000.0 * std::sin (i * 0.07)));
    }
    std::string error;
    if (const auto mp3 = scratch.file ("good.mp3"); encodeMp3 (mp3, interleaved, 48000, error))
        files.push_back ({ "mp3", fuzz::readBytes (mp3) });

    if (testsound::ffmpegAvailable())
    {
        const auto m4a = scratch.file ("good.m4a");
        if (testsound::runFfmpeg ({ "-f", "lavfi", "-i", "sine=frequency=440:duration=0.2", "-c:a", "aac",
                                    "file:" + m4a.getFullPathName() }))
            files.push_back ({ "m4a", fuzz::readBytes (m4a) });
    }
    return files;
}

// Damage that lands in the header half the time, where a reader takes its sizes from.
std::string damaged (const std::string& good, fuzz::Mutator& mutator, juce::Random& random)
{
    if (random.nextBool() || good.size() <= 160)
        return mutator.mutate (good, false);
    return mutator.mutate (good.substr (0, 160), false) + good.substr (160);
}
} // namespace

TEST (SoundFileFuzz, DamagedSoundFilesLoadOrGiveTheirMessage)
{
    testsound::ScratchFolder scratch;
    const auto files = goodFiles (scratch);
    ASSERT_GE (files.size(), 6u) << "the WAV, AIFF, FLAC, Ogg and MP3 writers all made a file";
    int loaded = 0;

    const int done = fuzz::runCases ("SoundFileFuzz", 3000, 1.8, [&] (int n)
    {
        const auto& good = files[(size_t) n % files.size()];
        fuzz::Mutator mutator (20000 + n);
        juce::Random random (20000 + n);
        const auto file = fuzz::writeBytes (scratch.file ("fuzz." + good.extension), damaged (good.bytes, mutator, random));
        const auto name = file.getFileName();
        const auto start = std::chrono::steady_clock::now();

        juce::String error;
        if (auto data = loadAudioData (file, error))
        {
            ++loaded;
            EXPECT_EQ (data->buffer.getNumChannels(), 2) << "case " << n;
            EXPECT_TRUE (data->sampleRate >= 1000.0 && data->sampleRate <= 768000.0) << "case " << n;
            EXPECT_LE (data->buffer.getNumSamples(), (juce::int64) (data->sampleRate * maxAudioFileSeconds)) << "case " << n;
        }
        else
        {
            EXPECT_TRUE (error.contains (name)) << "case " << n << ": " << error;
        }

        (void) readSingleCycleFile (file);

        error = {};
        if (auto recording = loadMonoForPitch (file, error))
            EXPECT_EQ (recording->samples.getNumChannels(), 1) << "case " << n;
        else
            EXPECT_TRUE (error.contains (name)) << "case " << n << ": " << error;

        if (auto sample = loadSampleFile (file.getFullPathName(), 261.63))
        {
            EXPECT_EQ (sample->buffer.getNumChannels(), 1) << "case " << n;
            EXPECT_LE (sample->buffer.getNumSamples(), (juce::int64) (sample->sampleRate * 30.0) + 1) << "case " << n;
        }

        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        // Decoding ends at the last frame really there, whatever a header claims; the margin
        // is for a loaded machine.
        EXPECT_LT (spent.count(), 1.0) << "case " << n << " (" << good.extension << ")";
    });

    EXPECT_GT (done, 100);
    EXPECT_GT (loaded, 0);
}

// A WAV header damaged to claim 4000 channels and a data chunk of 4 GB, in a file of a few
// hundred kilobytes: the layer sample loader took the header at its word and asked for
// gigabytes of buffers. Now it believes no more than the file holds, like the clip loader.
TEST (SoundFileFuzz, ALayerSampleIsNotSizedByADamagedHeader)
{
    testsound::ScratchFolder scratch;
    const auto file = scratch.file ("many channels.wav");
    ASSERT_TRUE (testsound::writeSound (file, testsound::sines ({ 440.0 }, 48000.0, 100000), 48000.0, 16));
    ASSERT_TRUE (testsound::patchBytes (file, "fmt ", 10, 4000, 2));
    ASSERT_TRUE (testsound::patchBytes (file, "data", 4, 0xfffffff0u));
    EXPECT_EQ (loadSampleFile (file.getFullPathName(), 261.63), nullptr);

    const auto longer = scratch.file ("huge length.wav");
    ASSERT_TRUE (testsound::writeSound (longer, testsound::sines ({ 440.0 }, 48000.0, 1000), 48000.0, 16));
    ASSERT_TRUE (testsound::patchBytes (longer, "data", 4, 0xfffffff0u));
    const auto sample = loadSampleFile (longer.getFullPathName(), 261.63);
    ASSERT_NE (sample, nullptr);
    EXPECT_LE (sample->buffer.getNumSamples(), 1100);
}

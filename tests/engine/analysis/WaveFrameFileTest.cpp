/*
 * Checks both directions between a 2048-sample wave frame and a sound file: a frame written as a
 * WAV, and a sound file of some other length turned into one frame. The write test reads its file
 * back through JUCE's own WAV reader instead of readSingleCycleFile, so a mistake shared by writer
 * and reader can't cancel out. The read test starts with files whose cycle is known sample by
 * sample, then moves on to input that must give an empty result.
 */
#include "engine/analysis/WaveFrameFile.h"
#include "model/WaveShapes.h"
#include "tests/support/TestSoundFiles.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

TEST (WaveFrameFile, AFrameIsWrittenAsMono24BitWavReplacingTheOldFile)
{
    testsound::ScratchFolder scratch;
    const auto file = scratch.file ("frame.wav");
    // The old file differs in channels, rate, depth and length, so anything left over from it
    // would fail a check below.
    ASSERT_TRUE (testsound::writeSound (file, testsound::sines ({ 100.0, 200.0 }, 44100.0, 20000), 44100.0, 16));

    const auto saw = makeSawFrame();
    ASSERT_TRUE (writeMonoWav (file, saw));

    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the true has it deleted even when no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 2048);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 48000.0);

    juce::AudioBuffer<float> back (1, 2048);
    reader->read (&back, 0, 2048, 0, true, false);
    // One 24-bit step is about 1.2e-7, so the tolerance allows some eight steps, while 16-bit
    // rounding, with steps of 3e-5, would fail.
    for (int i = 0; i < 2048; ++i)
        ASSERT_NEAR (back.getSample (0, i), saw[(size_t) i], 1.0e-6f);

    EXPECT_FALSE (writeMonoWav (scratch.file ("no such folder/frame.wav"), saw));
}

TEST (WaveFrameFile, ASoundFileIsReadAsOneLoopedCycle)
{
    testsound::ScratchFolder scratch;

    // Two samples: the cycle ramps from the first to the second and back towards the first.
    const auto twoSamples = scratch.file ("two.wav");
    ASSERT_TRUE (testsound::writeSound (twoSamples, { { -0.5f, 0.5f } }, 48000.0));
    const auto ramp = readSingleCycleFile (twoSamples);
    ASSERT_TRUE (ramp.has_value());
    EXPECT_NEAR ((*ramp)[0], -0.5f, 1.0e-6f);
    // Frame index i falls at i * 2 / 2048 in the file: 512 gives 0.5, midway between -0.5 and 0.5,
    // and 1536 gives 1.5, midway on the way back.
    EXPECT_NEAR ((*ramp)[512], 0.0f, 1.0e-6f);
    EXPECT_NEAR ((*ramp)[1024], 0.5f, 1.0e-6f);
    EXPECT_NEAR ((*ramp)[1536], 0.0f, 1.0e-6f);
    EXPECT_LT ((*ramp)[2047], -0.49f);

    // One cycle of a sine in 3000 samples (second channel ignored) becomes the sine frame.
    const auto cycle = scratch.file ("cycle.flac");
    // 48000 / 16 = 3000, so the first channel holds exactly one period.
    ASSERT_TRUE (testsound::writeSound (cycle, testsound::sines ({ 16.0, 500.0 }, 48000.0, 3000, 1.0f), 48000.0));
    const auto sine = readSingleCycleFile (cycle);
    ASSERT_TRUE (sine.has_value());
    const auto expected = makeSineFrame();
    for (int i = 0; i < 2048; i += 7)
        ASSERT_NEAR ((*sine)[(size_t) i], expected[(size_t) i], 1.0e-3f) << i;

    const auto oneSample = scratch.file ("one.wav");
    ASSERT_TRUE (testsound::writeSound (oneSample, { { 0.5f } }, 48000.0));
    EXPECT_FALSE (readSingleCycleFile (oneSample).has_value());

    const auto manyChannels = scratch.file ("many channels.wav");
    ASSERT_TRUE (testsound::writeSound (manyChannels, testsound::sines ({ 440.0 }, 48000.0, 100000), 48000.0, 16));
    // A WAV header keeps its channel count ten bytes after the start of the "fmt " tag, so this
    // one claims 4000 channels.
    ASSERT_TRUE (testsound::patchBytes (manyChannels, "fmt ", 10, 4000, 2));
    EXPECT_FALSE (readSingleCycleFile (manyChannels).has_value()) << "a damaged header is refused, not read for ever";

    const auto text = scratch.file ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("not a sound"));
    EXPECT_FALSE (readSingleCycleFile (text).has_value());
    EXPECT_FALSE (readSingleCycleFile (scratch.file ("missing.wav")).has_value());
}

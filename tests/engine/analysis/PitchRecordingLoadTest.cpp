/*
 * Writes sound files into a scratch folder and reads them back through loadMonoForPitch, checking
 * the mix to one channel, the rate and name that are kept, the length limits and the error texts.
 * A load gives either a recording or an empty optional with a message in the caller's string.
 * Several tests also run estimatePitchYin on the result, which shows that the samples and the rate
 * still belong together.
 */
#include "engine/analysis/PitchDetection.h"
#include "tests/support/TestSoundFiles.h"

#include <gtest/gtest.h>

TEST (LoadMonoForPitch, ReadsFilesAsOneAveragedChannel)
{
    testsound::ScratchFolder folder;
    const auto both = testsound::sines ({ 440.0, 440.0 }, 48000, 24000);
    auto opposite = both;
    for (auto& v : opposite[1])
        v = -v;

    ASSERT_TRUE (testsound::writeSound (folder.file ("Tone.wav"), both, 48000));
    ASSERT_TRUE (testsound::writeSound (folder.file ("Opposite.wav"), opposite, 48000));
    // Half a second in another format and at another rate, so the rate has to come from the file.
    ASSERT_TRUE (testsound::writeSound (folder.file ("Low.flac"), testsound::sines ({ 110.0 }, 44100, 22050), 44100));

    juce::String error;
    const auto tone = loadMonoForPitch (folder.file ("Tone.wav"), error);
    // Reading through an empty optional is undefined, so a failed load must end the test before
    // tone is used.
    ASSERT_TRUE (tone.has_value()) << error;
    EXPECT_EQ (tone->samples.getNumChannels(), 1);
    EXPECT_EQ (tone->samples.getNumSamples(), 24000);
    EXPECT_EQ (tone->sampleRate, 48000.0);
    EXPECT_EQ (tone->name, "Tone.wav");
    // The average of two equal channels keeps their peak of 0.5; a plain sum would give 1.0.
    EXPECT_NEAR (tone->samples.getMagnitude (0, 0, 24000), 0.5f, 1e-3f);
    EXPECT_NEAR (estimatePitchYin (*tone, 0, 40, 2500).hz, 440.0, 0.3);

    const auto low = loadMonoForPitch (folder.file ("Low.flac"), error);
    ASSERT_TRUE (low.has_value()) << error;
    EXPECT_EQ (low->sampleRate, 44100.0);
    EXPECT_NEAR (estimatePitchYin (*low, 0, 40, 2500).hz, 110.0, 0.1);

    // Channels in opposite phase cancel: silence, no pitch to trust.
    const auto cancelled = loadMonoForPitch (folder.file ("Opposite.wav"), error);
    ASSERT_TRUE (cancelled.has_value());
    EXPECT_LT (cancelled->samples.getMagnitude (0, 0, 24000), 1e-6f);
    EXPECT_EQ (estimatePitchYin (*cancelled, 0, 40, 2500).confidence, 0.0);
    // One string went through all three loads and must be empty after the last success.
    EXPECT_TRUE (error.isEmpty());
}

TEST (LoadMonoForPitch, RefusesWhatItCannotUse)
{
    testsound::ScratchFolder folder;
    // 63 and 64 samples stand on either side of the limit: 64 is the shortest recording accepted.
    ASSERT_TRUE (testsound::writeSound (folder.file ("Click.wav"), testsound::sines ({ 440.0 }, 48000, 63), 48000));
    ASSERT_TRUE (testsound::writeSound (folder.file ("Blip.wav"), testsound::sines ({ 440.0 }, 48000, 64), 48000));
    ASSERT_TRUE (folder.file ("notes.txt").replaceWithText ("not a sound"));

    const std::vector<std::pair<const char*, const char*>> refusals {
        { "Click.wav", "Click.wav is too short" }, { "notes.txt", "could not read notes.txt" }, { "gone.wav", "could not read gone.wav" }
    };
    for (const auto& [name, message] : refusals)
    {
        // A fresh string for each file, so that a message left by the previous refusal cannot
        // satisfy the comparison.
        juce::String error;
        EXPECT_FALSE (loadMonoForPitch (folder.file (name), error).has_value()) << name;
        EXPECT_EQ (error, juce::String (message));
    }
    juce::String error;
    const auto blip = loadMonoForPitch (folder.file ("Blip.wav"), error);
    ASSERT_TRUE (blip.has_value());
    EXPECT_EQ (blip->samples.getNumSamples(), 64);
}

TEST (LoadMonoForPitch, DamagedHeadersSizeNothing)
{
    testsound::ScratchFolder folder;
    const auto tone = testsound::sines ({ 440.0 }, 48000, 4000);
    // In a WAV file the channel count lies 10 bytes into the "fmt " chunk, the rate 12
    // bytes, the data size 4 bytes into the "data" chunk.
    const std::vector<std::tuple<const char*, const char*, int, uint32_t, int>> damage {
        { "rate.wav", "fmt ", 12, 0x7fffffffu, 4 }, { "channels.wav", "fmt ", 10, 4000, 2 }, { "length.wav", "data", 4, 0xfffffff0u, 4 }
    };
    // Each file is valid when written and then has one header field overwritten. The rate becomes
    // 2147483647 Hz, the channel count 4000 and the data size 4294967280 bytes, while the file
    // holds 4000 mono samples of 16 bits, or 8000 bytes of sound.
    for (const auto& [name, marker, offset, value, size] : damage)
    {
        ASSERT_TRUE (testsound::writeSound (folder.file (name), tone, 48000, 16));
        ASSERT_TRUE (testsound::patchBytes (folder.file (name), marker, offset, value, size));
    }
    juce::String error;
    for (const auto* name : { "rate.wav", "channels.wav" })
    {
        EXPECT_FALSE (loadMonoForPitch (folder.file (name), error).has_value());
        EXPECT_EQ (error, "could not read " + juce::String (name));
    }
    // A length beyond the file's end: what is there is read.
    const auto rec = loadMonoForPitch (folder.file ("length.wav"), error);
    ASSERT_TRUE (rec.has_value()) << error;
    // All 4000 written samples must come back. A few more are allowed, since the damaged size no
    // longer marks where the sound ends.
    EXPECT_GE (rec->samples.getNumSamples(), 4000);
    EXPECT_LE (rec->samples.getNumSamples(), 4100);
}

TEST (LoadMonoForPitch, KeepsTheFirst120Seconds)
{
    testsound::ScratchFolder folder;
    const auto file = folder.file ("Long.wav");
    // 200 s at 8000 Hz are 1600000 samples, of which 960000 are kept. The limit is in seconds, so
    // the sample count it allows depends on the file's rate. The low rate and 16 bits keep the
    // file near 3.2 MB.
    ASSERT_TRUE (testsound::writeSound (file, testsound::sines ({ 200.0 }, 8000, 200 * 8000), 8000, 16));
    juce::String error;
    const auto rec = loadMonoForPitch (file, error);
    ASSERT_TRUE (rec.has_value()) << error;
    EXPECT_EQ (rec->samples.getNumSamples(), 120 * 8000);
}

TEST (LoadMonoForPitch, CompressedFilesThroughTheSystemCodec)
{
    // Without the encoder there is no file to load, so the test is reported as skipped and not as
    // failed.
    if (! testsound::ffmpegAvailable())
        GTEST_SKIP() << "ffmpeg is not installed";
    testsound::ScratchFolder folder;
    ASSERT_TRUE (testsound::writeSound (folder.file ("source.wav"), testsound::sines ({ 330.0, 330.0 }, 44100, 44100), 44100));
    ASSERT_TRUE (testsound::runFfmpeg ({ "-i", folder.file ("source.wav").getFullPathName(), "-c:a", "aac", "-b:a", "128k",
                                         folder.file ("Take.m4a").getFullPathName() }));
    juce::String error;
    const auto rec = loadMonoForPitch (folder.file ("Take.m4a"), error);
    ASSERT_TRUE (rec.has_value()) << error;
    EXPECT_EQ (rec->name, "Take.m4a");
    EXPECT_EQ (rec->sampleRate, 44100.0);
    // AAC encoders can put a short lead-in before the sound and pad its end, so the pitch is read
    // 10000 samples in and no exact length is expected.
    EXPECT_NEAR (estimatePitchYin (*rec, 10000, 40, 2500).hz, 330.0, 0.5);

    ASSERT_TRUE (folder.file ("Broken.m4a").replaceWithText ("not a sound"));
    EXPECT_FALSE (loadMonoForPitch (folder.file ("Broken.m4a"), error).has_value());
    EXPECT_TRUE (error.startsWith ("Broken.m4a: ")) << error;
    // The reason after the name is not fixed here, but a bare prefix without one fails.
    EXPECT_GT (error.length(), juce::String ("Broken.m4a: ").length());
}

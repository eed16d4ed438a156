/*
 * Runs encodeMp3 and decodeWithSystemCodec on files in a scratch folder and measures the sound
 * that results. The stereo tones differ between left and right, so the spectrum's peak shows
 * swapped channels or a wrong rate, and the RMS shows a wrong level. Encoded MP3s are read back
 * with JUCE's reader and the AAC input comes from the ffmpeg program, so neither function is
 * checked against the other. Failures are checked by their exact message and by what they leave
 * behind.
 */
#include "platform/MediaCodec.h"
#include "tests/support/SoundMeasure.h"
#include "tests/support/TestSoundFiles.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>
#include <cmath>

namespace
{
// Returns two samples per frame, left first, so the vector holds 2 * frames values. The amplitude
// must stay within 1.0 to fit 16 bits: 1.0 peaks at 32767, and 0.5 at about 16384.
std::vector<int16_t> interleavedStereo (double leftHz, double rightHz, double rate, int frames, double amplitude)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i)
    {
        samples.push_back ((int16_t) std::lround (32767.0 * amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * leftHz * i / rate)));
        samples.push_back ((int16_t) std::lround (32767.0 * amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * rightHz * i / rate)));
    }
    return samples;
}

// Takes every channels-th sample starting at channel, counted from 0: of two channels, channel 1
// is samples 1, 3, 5 and so on. channels must be at least 1, or the loop would not advance.
std::vector<float> channelOf (const std::vector<float>& interleaved, int channels, int channel)
{
    std::vector<float> out;
    for (size_t i = (size_t) channel; i < interleaved.size(); i += (size_t) channels)
        out.push_back (interleaved[i]);
    return out;
}

// The middle of a sound, away from encoder start-up and fade.
std::vector<float> middle (const float* samples, int length)
{
    // Keeps the second and third quarters: of 88200 samples, 22050 up to but not including 66150.
    return std::vector<float> (samples + length / 4, samples + length * 3 / 4);
}
} // namespace

// What LAME writes, the framework's own MP3 reader plays back at the same pitch and level.
TEST (MediaCodec, AnEncodedMp3ReadsBackWithItsPitchAndLevel)
{
    testsound::ScratchFolder scratch;

    for (int rate : { 44100, 48000 })
    {
        const auto file = scratch.file ("song " + juce::String (rate) + ".mp3");
        // 13 characters 100000 times make 1300000 bytes, more than the size limit checked below,
        // so appending, or overwriting only the start, would fail there.
        ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("old contents ", 100000)));

        const int frames = rate * 2;
        std::string error;
        ASSERT_TRUE (encodeMp3 (file, interleavedStereo (440.0, 1000.0, rate, frames, 0.5), rate, error)) << error;
        EXPECT_TRUE (error.empty());
        EXPECT_LT (file.getSize(), 1200000) << "the old contents must be replaced, not appended to";

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, (double) rate);
        EXPECT_EQ (reader->numChannels, 2u);
        // MP3 stores whole frames of samples and the encoder adds a delay, so the length may
        // differ by up to a tenth of a second.
        EXPECT_NEAR ((double) reader->lengthInSamples, frames, rate * 0.1);

        const int length = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> sound (2, length);
        reader->read (&sound, 0, length, 0, true, true);

        const auto left = middle (sound.getReadPointer (0), length);
        const auto right = middle (sound.getReadPointer (1), length);
        // A mixed-up rate would be plain to see: 440 Hz made at 44100 and played at 48000 comes
        // out near 479 Hz.
        EXPECT_NEAR (sound::fftPeakFrequency (left.data(), left.size(), rate), 440.0, 1.0);
        EXPECT_NEAR (sound::fftPeakFrequency (right.data(), right.size(), rate), 1000.0, 1.0);
        // The RMS of a sine is its peak over the square root of 2, about 0.354 here. The 0.3 dB
        // allowed is roughly 3.5 percent.
        const double expectedRms = 0.5 / std::sqrt (2.0);
        EXPECT_NEAR (sound::gainToDb (sound::rms (left) / expectedRms), 0.0, 0.3);
        EXPECT_NEAR (sound::gainToDb (sound::rms (right) / expectedRms), 0.0, 0.3);
    }
}

TEST (MediaCodec, EncodingFailuresAreReportedAndLeaveNoFile)
{
    testsound::ScratchFolder scratch;
    const auto samples = interleavedStereo (440.0, 440.0, 48000.0, 4800, 0.5);

    // Each round uses the same file name, so a file left by one refused rate would also show in
    // the next.
    for (int rate : { 96000, 7, 0, -44100 })
    {
        const auto file = scratch.file ("refused.mp3");
        std::string error;
        EXPECT_FALSE (encodeMp3 (file, samples, rate, error));
        EXPECT_EQ (error, "the system's MP3 encoder does not take " + std::to_string (rate) + " Hz sound");
        EXPECT_FALSE (file.exists());
    }

    std::string error;
    // The rate is a valid one, so it is the missing folder that makes this fail, with a message of
    // its own. The folder is not created on the way.
    EXPECT_FALSE (encodeMp3 (scratch.file ("missing folder/x.mp3"), samples, 48000, error));
    EXPECT_EQ (error, "the system could not make an MP3 file there");

    // Cleared of the failure above, so that the last check sees only what this call writes.
    error.clear();
    const auto empty = scratch.file ("empty.mp3");
    EXPECT_TRUE (encodeMp3 (empty, {}, 44100, error)) << "no sound at all still makes a finished file";
    EXPECT_TRUE (empty.existsAsFile());
    EXPECT_TRUE (error.empty());
}

// An AAC file made by the ffmpeg program decodes at its own rate and channel count, up
// to the limit given, and keeps its channels apart.
TEST (MediaCodec, SystemCodecDecodesAacAtItsOwnRateUpToTheLimit)
{
    if (! testsound::ffmpegAvailable())
        GTEST_SKIP() << "the ffmpeg program is needed to make the test files";

    testsound::ScratchFolder scratch;
    // A name FFmpeg might read as an address or escape: it must be taken as it stands.
    const auto m4a = scratch.file ("tone %41 |x?.m4a");
    // Two mono sines are merged into one stereo stream, 440 Hz left and 1000 Hz right. The "file:"
    // in front makes ffmpeg take the odd name as a plain path.
    ASSERT_TRUE (testsound::runFfmpeg ({ "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3",
                                         "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=3",
                                         "-filter_complex", "[0:a][1:a]amerge=inputs=2[a]", "-map", "[a]",
                                         "-c:a", "aac", "-b:a", "192k", "file:" + m4a.getFullPathName() }));

    std::vector<float> samples { 1.0f, 2.0f };
    int channels = 0;
    double rate = 0.0;
    std::string error;
    // The limit is in seconds, and 900 is far above the 3 in the file, so nothing is cut here.
    ASSERT_TRUE (decodeWithSystemCodec (m4a, samples, channels, rate, 900.0, error)) << error;
    EXPECT_EQ (channels, 2);
    EXPECT_EQ (rate, 44100.0);
    // AAC also works in whole frames with some padding, hence a tenth of a second of room.
    EXPECT_NEAR ((double) samples.size() / 2, 3 * 44100.0, 44100.0 * 0.1);

    const auto left = channelOf (samples, 2, 0), right = channelOf (samples, 2, 1);
    EXPECT_NEAR (sound::fftPeakFrequency (left.data(), left.size(), rate), 440.0, 1.0);
    EXPECT_NEAR (sound::fftPeakFrequency (right.data(), right.size(), rate), 1000.0, 1.0);
    EXPECT_NEAR (sound::gainToDb (sound::rms (middle (left.data(), (int) left.size())) / (0.125 / std::sqrt (2.0))), 0.0, 0.5)
        << "ffmpeg's sine source plays at an eighth of full scale";

    // samples still holds the 3 seconds from before, so the exact size shows that a decode
    // replaces what is there. 1.5 s at 44100 Hz is 66150 frames.
    ASSERT_TRUE (decodeWithSystemCodec (m4a, samples, channels, rate, 1.5, error));
    EXPECT_EQ (samples.size(), 2u * 66150u) << "1.5 seconds of two channels";
}

TEST (MediaCodec, SystemCodecRefusesWhatItCannotOrMayNotDecode)
{
    testsound::ScratchFolder scratch;

    // Proper sound under a name that does not match it. Together with tone.wav below, this shows
    // that WAV data is refused under either ending.
    const auto renamedWav = scratch.file ("really a wav.m4a");
    ASSERT_TRUE (testsound::writeSound (scratch.file ("wav.wav"), testsound::sines ({ 440.0 }, 48000.0, 48000), 48000.0));
    ASSERT_TRUE (scratch.file ("wav.wav").moveFileTo (renamedWav));
    const auto garbage = scratch.file ("broken.aac");
    ASSERT_TRUE (garbage.replaceWithText (juce::String::repeatedString ("no sound here ", 200)));
    const auto wrongKind = scratch.file ("tone.wav");
    ASSERT_TRUE (testsound::writeSound (wrongKind, testsound::sines ({ 440.0 }, 48000.0, 48000), 48000.0));

    struct Case { juce::File file; const char* message; };
    std::vector<Case> cases { { renamedWav, "the system could not open it" },
                              { garbage, "the system could not open it" },
                              { wrongKind, "the system could not open it" },
                              { scratch.file ("missing.m4a"), "the system could not open it" } };

    // Without ffmpeg only this case is dropped and the other four still run. It is the one that
    // gets past opening, so it has the other message.
    if (testsound::ffmpegAvailable())
    {
        const auto pictureOnly = scratch.file ("picture only.mp4");
        ASSERT_TRUE (testsound::runFfmpeg ({ "-f", "lavfi", "-i", "testsrc=size=64x64:rate=10:duration=1",
                                             "-c:v", "mpeg4", pictureOnly.getFullPathName() }));
        cases.push_back ({ pictureOnly, "there is no sound in it the system can decode" });
    }

    for (const auto& c : cases)
    {
        // Fresh variables for each case, so no message or sample from an earlier one can pass for
        // this one's.
        std::vector<float> samples;
        int channels = 0;
        double rate = 0.0;
        std::string error;
        EXPECT_FALSE (decodeWithSystemCodec (c.file, samples, channels, rate, 900.0, error)) << c.file.getFileName();
        EXPECT_EQ (error, c.message) << c.file.getFileName();
        EXPECT_TRUE (samples.empty());
    }
}

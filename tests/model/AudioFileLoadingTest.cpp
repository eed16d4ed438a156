/*
 * Writes sound files into a scratch folder, loads them with loadAudioData and checks the channels,
 * rate, length, block peaks or error message that come back. The samples are sines or constants,
 * so the expected pitches, levels and peaks can be worked out by hand. Files that must load mostly
 * go through load(), which reports the loader's message, while the failure tests call the loader
 * directly to see the null result and the text. MP3 comes from encodeMp3 and AAC from the ffmpeg
 * program; checks that need ffmpeg are left out where it is missing.
 */
#include "model/AudioFileLoading.h"
#include "platform/MediaCodec.h"
#include "tests/support/SoundMeasure.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
// Copies the samples out, so the result outlives the AudioData and whole channels can be compared
// with ==.
std::vector<float> channel (const AudioData& data, int c)
{
    const float* p = data.buffer.getReadPointer (c);
    return std::vector<float> (p, p + data.buffer.getNumSamples());
}

// A failed load is recorded without ending the test, so the caller still gets null and must check
// for it before using the data.
std::shared_ptr<AudioData> load (const juce::File& file)
{
    juce::String error;
    auto data = loadAudioData (file, error);
    EXPECT_NE (data, nullptr) << file.getFileName() << ": " << error;
    return data;
}

// Gives frames * 2 values, left before right in each frame. The peak of 16383 is half of the
// 16-bit full scale, so the level matches the 0.5 amplitude that the RMS check expects.
std::vector<int16_t> interleavedStereo (double leftHz, double rightHz, double rate, int frames)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i)
        for (double hz : { leftHz, rightHz })
            samples.push_back ((int16_t) std::lround (16383.0 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
    return samples;
}

} // namespace

// Every format arrives as two channels at the file's own rate, left and right kept apart.
TEST (AudioFileLoading, EachFormatLoadsAsTwoChannelsAtItsOwnRate)
{
    testsound::ScratchFolder scratch;
    const double rate = 44100.0;
    // 88200 frames are two seconds at 44100 Hz.
    const auto tones = testsound::sines ({ 440.0, 1000.0 }, rate, 88200);

    std::vector<juce::File> files;
    for (auto name : { "tone.wav", "tone.aif", "tone.flac", "tone.ogg" })
    {
        files.push_back (scratch.file (name));
        ASSERT_TRUE (testsound::writeSound (files.back(), tones, rate, juce::String (name).endsWith ("ogg") ? 16 : 24)) << name;
    }

    files.push_back (scratch.file ("tone.mp3"));
    std::string error;
    ASSERT_TRUE (encodeMp3 (files.back(), interleavedStereo (440.0, 1000.0, rate, 88200), (int) rate, error)) << error;

    // The WAV file, first in the list, is the source for the AAC versions, and the entry just
    // added is the output. Without ffmpeg the loop below still covers the other five files.
    if (testsound::ffmpegAvailable())
        for (auto name : { "tone.m4a", "tone.aac", "tone.mp4" })
        {
            files.push_back (scratch.file (name));
            ASSERT_TRUE (testsound::runFfmpeg ({ "-i", files.front().getFullPathName(), "-c:a", "aac", "-b:a", "192k",
                                                 files.back().getFullPathName() })) << name;
        }

    for (const auto& file : files)
    {
        auto data = load (file);
        // load() has already recorded the failure, so the remaining formats still get their turn.
        if (data == nullptr)
            continue;
        SCOPED_TRACE (file.getFileName().toStdString());

        EXPECT_EQ (data->name, file.getFileName());
        EXPECT_EQ (data->sampleRate, rate);
        ASSERT_EQ (data->buffer.getNumChannels(), 2);
        // Lossy encoders pad the start and end of a sound, so the length may differ a little from
        // the 88200 frames written.
        EXPECT_NEAR (data->buffer.getNumSamples(), 88200, 4000);
        // One peak per started block of 256 samples, rounded up: 88200 samples give 344 full
        // blocks and a part, so 345 peaks.
        EXPECT_EQ (data->peaks.size(), (size_t) (data->buffer.getNumSamples() + 255) / 256);

        const auto left = channel (*data, 0), right = channel (*data, 1);
        // The two pitches differ, so swapped channels would fail here.
        EXPECT_NEAR (sound::fftPeakFrequency (left.data(), left.size(), rate), 440.0, 1.0);
        EXPECT_NEAR (sound::fftPeakFrequency (right.data(), right.size(), rate), 1000.0, 1.0);
        // Leaves out 20000 samples at each end, where padding or an encoder's fade would pull the
        // level down.
        const std::vector<float> steady (left.begin() + 20000, left.end() - 20000);
        // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354; the level may be 0.3
        // dB off.
        EXPECT_NEAR (sound::gainToDb (sound::rms (steady) / (0.5 / std::sqrt (2.0))), 0.0, 0.3);
    }
}

TEST (AudioFileLoading, AMonoFileGivesTwoEqualChannelsAndItsBlockPeaks)
{
    testsound::ScratchFolder scratch;
    const auto file = scratch.file ("mono.wav");

    // Three blocks and a bit: the second block lies between -0.8 and 0.5.
    std::vector<float> mono (3 * 256 + 10, 0.1f);
    // The negative samples are the larger ones, so the block's peak is 0.8 only if it is taken
    // from absolute values.
    for (int i = 256; i < 512; ++i)
        mono[(size_t) i] = i % 2 == 0 ? -0.8f : 0.5f;
    // Sample 600 lies in the third block (512 to 767), and the last sample, 777, in the fourth,
    // which holds only 10 samples.
    mono[600] = 0.3f;
    mono.back() = -0.25f;
    // The comparisons below are exact, so the file must keep 0.1f and the others unrounded; 16-bit
    // samples could not.
    ASSERT_TRUE (testsound::writeSound (file, { mono }, 48000.0, 32));

    auto data = load (file);
    ASSERT_NE (data, nullptr);
    // Both channels carry the mono sound at full level, not shared out or lowered.
    EXPECT_EQ (channel (*data, 0), mono);
    EXPECT_EQ (channel (*data, 1), mono);
    ASSERT_EQ (data->peaks.size(), 4u);
    EXPECT_FLOAT_EQ (data->peaks[0], 0.1f);
    EXPECT_FLOAT_EQ (data->peaks[1], 0.8f);
    EXPECT_FLOAT_EQ (data->peaks[2], 0.3f);
    EXPECT_FLOAT_EQ (data->peaks[3], 0.25f);
}

// Covers both ends of the accepted length: a sound over the upper limit is cut, one under the
// lower limit is refused.
TEST (AudioFileLoading, SoundIsKeptFrom16SamplesUpTo900Seconds)
{
    testsound::ScratchFolder scratch;

    // 20 minutes at 8000 Hz: only the first 900 seconds are kept.
    const auto longFile = scratch.file ("long.wav");
    // The low rate keeps the file small: 9.6 million samples are written and 7.2 million must
    // remain.
    ASSERT_TRUE (testsound::writeSound (longFile, testsound::sines ({ 100.0 }, 8000.0, 8000 * 1200), 8000.0, 16));
    auto data = load (longFile);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->buffer.getNumSamples(), 8000 * 900);

    const auto sixteen = scratch.file ("sixteen.wav");
    ASSERT_TRUE (testsound::writeSound (sixteen, { std::vector<float> (16, 0.5f) }, 48000.0));
    juce::String kept = "kept";
    data = loadAudioData (sixteen, kept);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (kept, "kept") << "success leaves the message alone";
    EXPECT_EQ (data->buffer.getNumSamples(), 16);
    EXPECT_EQ (data->peaks.size(), 1u);

    // One sample below the minimum. The preset message must be replaced, unlike in the successful
    // load above.
    const auto fifteen = scratch.file ("fifteen.wav");
    ASSERT_TRUE (testsound::writeSound (fifteen, { std::vector<float> (15, 0.5f) }, 48000.0));
    juce::String error = "untouched";
    EXPECT_EQ (loadAudioData (fifteen, error), nullptr);
    EXPECT_EQ (error, "fifteen.wav has no sound in it");
}

// Compares whole messages, so a change in the loader's wording must be made here too.
TEST (AudioFileLoading, FailuresNameTheFile)
{
    testsound::ScratchFolder scratch;
    const auto text = scratch.file ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("no sound"));
    const auto corrupt = scratch.file ("broken.m4a");
    ASSERT_TRUE (corrupt.replaceWithText (juce::String::repeatedString ("not really aac ", 300)));
    // A folder with a sound file's extension must count as missing, so existence and extension
    // alone are not enough.
    const auto folder = scratch.file ("a folder.wav");
    ASSERT_TRUE (folder.createDirectory());

    struct Case { juce::File file; juce::String message; };
    // An empty File has an empty name, which is why its message starts with a space. The broken
    // M4A has a message of its own, with the system decoder's reason after the name.
    for (const auto& c : { Case { scratch.file ("nothing.wav"), "nothing.wav is not there" },
                           Case { juce::File(), " is not there" },
                           Case { folder, "a folder.wav is not there" },
                           Case { text, "could not read notes.txt" },
                           Case { corrupt, "broken.m4a: the system could not open it" } })
    {
        juce::String error;
        EXPECT_EQ (loadAudioData (c.file, error), nullptr);
        EXPECT_EQ (error, c.message);
    }
}

// A header that claims more than its file holds must not size the buffer: a rate no
// sound has is refused, a length beyond the file's bytes is cut to what is there.
TEST (AudioFileLoading, AbsurdHeadersAreRefusedWithoutExhaustingMemory)
{
    testsound::ScratchFolder scratch;
    const auto tone = testsound::sines ({ 440.0 }, 48000.0, 1000);

    // In a WAV file the rate lies 12 bytes into the "fmt " chunk, the data size 4 bytes
    // into the "data" chunk.
    const auto hugeRate = scratch.file ("huge rate.wav");
    ASSERT_TRUE (testsound::writeSound (hugeRate, tone, 48000.0, 16));
    // Claims a rate of 2147483647 Hz while the samples stay intact, so only the rate can cause the
    // refusal.
    ASSERT_TRUE (testsound::patchBytes (hugeRate, "fmt ", 12, 0x7fffffffu));
    juce::String error;
    EXPECT_EQ (loadAudioData (hugeRate, error), nullptr);
    EXPECT_EQ (error, "could not read huge rate.wav");

    // Thousands of channels would also stall the framework's WAV reader.
    const auto manyChannels = scratch.file ("many channels.wav");
    // The 800000 bytes of samples would still hold 100 frames of 4000 16-bit channels, well over
    // the 16-sample minimum, so the file is not refused for being too short.
    ASSERT_TRUE (testsound::writeSound (manyChannels, testsound::sines ({ 440.0 }, 48000.0, 400000), 48000.0, 16));
    // The channel count takes two bytes at offset 10. The rate follows at 12, so a four-byte patch
    // would overwrite part of it.
    ASSERT_TRUE (testsound::patchBytes (manyChannels, "fmt ", 10, 4000, 2));
    EXPECT_EQ (loadAudioData (manyChannels, error), nullptr);
    EXPECT_EQ (error, "could not read many channels.wav");

    const auto hugeLength = scratch.file ("huge length.wav");
    ASSERT_TRUE (testsound::writeSound (hugeLength, tone, 48000.0, 16));
    // Claims almost 4 GB of samples where 2000 bytes follow.
    ASSERT_TRUE (testsound::patchBytes (hugeLength, "data", 4, 0xfffffff0u));
    auto data = loadAudioData (hugeLength, error);
    ASSERT_NE (data, nullptr) << error;
    // The 1000 real samples must survive; the upper bound leaves a little room for other bytes in
    // the file being read as sound.
    EXPECT_LE (data->buffer.getNumSamples(), 1100);
    EXPECT_GE (data->buffer.getNumSamples(), 1000);
}

TEST (AudioFileLoading, ASixChannelM4aKeepsItsFirstTwoChannels)
{
    if (! testsound::ffmpegAvailable())
        GTEST_SKIP() << "the ffmpeg program is needed to make the test file";

    testsound::ScratchFolder scratch;
    const auto file = scratch.file ("surround.m4a");
    juce::StringArray arguments;
    const int frequencies[] = { 300, 500, 700, 1100, 1300, 1700 };
    juce::String merge;
    // Adds six two-second sine inputs and builds the list of their labels, "[0:a][1:a]" up to
    // "[5:a]", which the filter joins into one 5.1 stream.
    for (int i = 0; i < 6; ++i)
    {
        arguments.addArray ({ "-f", "lavfi", "-i", "sine=frequency=" + juce::String (frequencies[i]) + ":sample_rate=48000:duration=2" });
        merge << "[" << i << ":a]";
    }
    arguments.addArray ({ "-filter_complex", merge + "amerge=inputs=6,channelmap=channel_layout=5.1[a]", "-map", "[a]",
                          "-c:a", "aac", "-b:a", "384k", file.getFullPathName() });
    ASSERT_TRUE (testsound::runFfmpeg (arguments));

    std::vector<float> interleaved;
    int channels = 0;
    double rate = 0.0;
    std::string message;
    // Decoding the file directly first gives the frame count to compare with and proves that six
    // channels really reach the loader. A file already mixed down to two would make the test
    // meaningless.
    ASSERT_TRUE (decodeWithSystemCodec (file, interleaved, channels, rate, 900.0, message)) << message;
    ASSERT_EQ (channels, 6);

    auto data = load (file);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->sampleRate, 48000.0);
    // The interleaved vector holds six values per frame, so its size divided by 6 is the length of
    // one channel.
    EXPECT_EQ (data->buffer.getNumSamples(), (int) interleaved.size() / 6);
    const auto left = channel (*data, 0), right = channel (*data, 1);
    // 300 and 500 Hz are the first two inputs; a mixdown or another channel order would bring in
    // other pitches.
    EXPECT_NEAR (sound::fftPeakFrequency (left.data(), left.size(), 48000.0), 300.0, 2.0);
    EXPECT_NEAR (sound::fftPeakFrequency (right.data(), right.size(), 48000.0), 500.0, 2.0);
}

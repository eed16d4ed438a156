#include "model/AudioFileLoading.h"
#include "model/SoundFileReader.h"
#include "platform/MediaCodec.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <functional>
#include <sys/stat.h>

// Small damaged files, each the shape of one a fuzzer found, through the one sound file
// reader: each is refused with the reader's message or opened with no more sound than it
// really holds, in a few milliseconds and with memory in proportion to its bytes.

namespace
{
void put32 (std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s += (char) ((v >> (8 * i)) & 0xff); }
void put16 (std::string& s, uint16_t v) { s += (char) (v & 0xff); s += (char) (v >> 8); }
void put32be (std::string& s, uint32_t v) { for (int i = 3; i >= 0; --i) s += (char) ((v >> (8 * i)) & 0xff); }
void put16be (std::string& s, uint16_t v) { s += (char) (v >> 8); s += (char) (v & 0xff); }

std::string fmtChunk (uint16_t format, uint16_t channels, uint32_t mask = 0)
{
    std::string s = "fmt ";
    put32 (s, format == 0xfffe ? 40 : 16);
    put16 (s, format);
    put16 (s, channels);
    put32 (s, 48000);
    put32 (s, 48000 * 2u * channels);
    put16 (s, (uint16_t) (2 * channels));
    put16 (s, 16);
    if (format == 0xfffe)
    {
        put16 (s, 22);
        put16 (s, 16);
        put32 (s, mask);
        put32 (s, 1); put16 (s, 0); put16 (s, 0x10);   // the PCM sub-format
        s += "\x80\x00\x00\xaa\x00\x38\x9b\x71";
    }
    return s;
}

std::string dataChunk (int frames, int channels)
{
    std::string s = "data";
    put32 (s, (uint32_t) (frames * channels * 2));
    for (int i = 0; i < frames * channels; ++i)
        put16 (s, (uint16_t) (int16_t) (8000.0 * std::sin (i * 0.1)));
    return s;
}

std::string riff (const std::string& chunks)
{
    std::string s = "RIFF";
    put32 (s, (uint32_t) (chunks.size() + 4));
    return s + "WAVE" + chunks;
}

// A WAV whose "bext" chunk claims nearly 2 GB in a file of 684 bytes.
std::string wavWithHugeBext()
{
    std::string bext = "bext";
    put32 (bext, 0x7ffffff0u);
    bext += std::string (32, 'x');
    return riff (fmtChunk (1, 1) + bext + dataChunk (300, 1));
}

// A WAV_FORMAT_EXTENSIBLE header whose channel mask names a speaker beyond the 18 known.
std::string wavWithUnknownSpeaker()
{
    return riff (fmtChunk (0xfffe, 2, 0x80000003u) + dataChunk (200, 2));
}

std::string aiffForm (const std::string& chunks)
{
    std::string s = "FORM";
    put32be (s, (uint32_t) (chunks.size() + 4));
    return s + "AIFF" + chunks;
}

std::string commChunk (uint16_t channels, uint16_t bits)
{
    std::string comm = "COMM";
    put32be (comm, 18);
    put16be (comm, channels);
    put32be (comm, 80);
    put16be (comm, bits);
    comm += std::string ("\x40\x0e\xbb\x80\x00\x00\x00\x00\x00\x00", 10);   // 48000 Hz as an 80-bit float
    return comm;
}

// A 40-byte AIFF of 34 channels of 45,080-bit samples: the framework's reader, whose read
// buffer holds no such frame, never got through one.
std::string aiffWithHugeSamples()
{
    return aiffForm (commChunk (34, 45080));
}

// The same in a WAV header: samples of 40,000 bits.
std::string wavWithHugeSamples()
{
    auto fmt = fmtChunk (1, 2);
    fmt[8 + 14] = (char) (40000 & 0xff);
    fmt[8 + 15] = (char) (40000 >> 8);
    return riff (fmt + dataChunk (100, 2));
}

// A 244-byte AIFF whose "COMT" chunk claims 65,534 comments in 10 bytes.
std::string aiffWithManyComments()
{
    std::string comm = "COMM";
    put32be (comm, 18);
    put16be (comm, 1);
    put32be (comm, 80);
    put16be (comm, 16);
    comm += std::string ("\x40\x0e\xbb\x80\x00\x00\x00\x00\x00\x00", 10);   // 48000 Hz as an 80-bit float
    std::string comt = "COMT";
    put32be (comt, 10);
    put16be (comt, 65534);
    comt += std::string (8, '\0');
    std::string ssnd = "SSND";
    put32be (ssnd, 8 + 160);
    put32be (ssnd, 0);
    put32be (ssnd, 0);
    ssnd += std::string (160, '\x10');
    std::string body = "AIFF" + comm + comt + ssnd;
    std::string s = "FORM";
    put32be (s, (uint32_t) body.size());
    return s + body;
}

// A short FLAC stream whose header claims 2^36 - 1 samples at 768 kHz.
std::string flacClaimingHours (const testsound::ScratchFolder& scratch)
{
    const auto file = scratch.file ("short.flac");
    if (! testsound::writeSound (file, testsound::sines ({ 440.0 }, 48000.0, 4800), 48000.0, 16))
        return {};
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    std::string s ((const char*) bytes.getData(), bytes.getSize());
    // STREAMINFO starts 8 bytes in; its rate (20 bits), channels, bits and length (36 bits)
    // take the 8 bytes from offset 18.
    const uint64_t rate = 768000, channels = 0, bits = 15, total = (1ull << 36) - 1;
    const uint64_t packed = (rate << 44) | (channels << 41) | (bits << 36) | total;
    for (int i = 0; i < 8; ++i)
        s[18 + (size_t) i] = (char) ((packed >> (56 - 8 * i)) & 0xff);
    return s;
}

// A FLAC stream of its header alone: no frame of sound.
std::string flacWithoutFrames (const testsound::ScratchFolder& scratch)
{
    const auto s = flacClaimingHours (scratch);
    return s.size() > 42 ? s.substr (0, 42) : s;
}

// The start of an MPEG-1 layer 3 frame in joint stereo with intensity stereo, cut off.
std::string mp3IntensityStereoStub()
{
    return std::string ("\xff\xfb\x90\x74\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 14);
}

// An AAC file in MP4 whose movie and track durations claim days.
std::string m4aClaimingDays (const testsound::ScratchFolder& scratch)
{
    const auto file = scratch.file ("short.m4a");
    if (! testsound::ffmpegAvailable()
        || ! testsound::runFfmpeg ({ "-f", "lavfi", "-i", "sine=frequency=440:duration=0.1", "-c:a", "aac", "file:" + file.getFullPathName() }))
        return {};
    for (const char* box : { "mvhd", "mdhd" })
        testsound::patchBytes (file, box, 16, 0x7fffffffu);
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return std::string ((const char*) bytes.getData(), bytes.getSize());
}

struct Fixture
{
    const char* name;
    const char* extension;
    std::function<std::string (const testsound::ScratchFolder&)> make;
    bool opens;
    int mostFrames;   // when it opens
};
} // namespace

TEST (SoundFileReader, DamagedFilesAreRefusedOrReadQuicklyWithinTheirBytes)
{
    testsound::ScratchFolder scratch;
    const Fixture fixtures[] = {
        { "huge bext", "wav", [] (auto&) { return wavWithHugeBext(); }, false, 0 },
        { "unknown speaker", "wav", [] (auto&) { return wavWithUnknownSpeaker(); }, false, 0 },
        { "many comments", "aif", [] (auto&) { return aiffWithManyComments(); }, false, 0 },
        { "AIFF huge samples", "aif", [] (auto&) { return aiffWithHugeSamples(); }, false, 0 },
        { "WAV huge samples", "wav", [] (auto&) { return wavWithHugeSamples(); }, false, 0 },
        { "FLAC claiming hours", "flac", flacClaimingHours, true, 4800 },
        { "FLAC without frames", "flac", flacWithoutFrames, false, 0 },
        { "MP3 intensity stereo", "mp3", [] (auto&) { return mp3IntensityStereoStub(); }, false, 0 },
        { "m4a claiming days", "m4a", m4aClaimingDays, true, 48000 / 5 },
    };

    for (const auto& f : fixtures)
    {
        SCOPED_TRACE (f.name);
        const auto bytes = f.make (scratch);
        if (bytes.empty())
            continue;   // the ffmpeg program is not there to make it
        const auto file = scratch.file (juce::String ("fixture.") + f.extension);
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

        juce::String error;
        std::shared_ptr<AudioData> data;
        const auto start = std::chrono::steady_clock::now();
        size_t peak = 0;
        {
            AllocationPeak measure;
            data = loadAudioData (file, error);
            peak = measure.bytes();
        }
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;

        if (f.opens)
        {
            ASSERT_NE (data, nullptr) << error;
            EXPECT_LE (data->buffer.getNumSamples(), f.mostFrames);
            EXPECT_GT (data->buffer.getMagnitude (0, 0, data->buffer.getNumSamples()), 0.1f) << "it plays its sound";
        }
        else
        {
            EXPECT_EQ (data, nullptr);
            EXPECT_TRUE (error == "could not read fixture." + juce::String (f.extension)
                         || error == "fixture." + juce::String (f.extension) + " has no sound in it") << error;
        }
        EXPECT_LT (spent.count(), 50.0) << "ms";
        EXPECT_LT (peak, (size_t) 50 << 20) << "bytes at the peak";
        std::printf ("[ fixture  ] %-22s %6zu bytes: %s in %.1f ms, %.2f MB at the peak\n", f.name, bytes.size(),
                     data != nullptr ? "opened" : "refused", spent.count(), (double) peak / (1 << 20));
    }
}

// A FIFO, a folder and a file that is not there: nothing is opened that could block or is
// not a sound file of its own.
TEST (SoundFileReader, OnlyRegularFilesAreOpened)
{
    testsound::ScratchFolder scratch;
    const auto fifo = scratch.file ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    scratch.file ("folder.wav").createDirectory();

    struct Case { const char* name; const char* message; };
    for (const Case c : { Case { "pipe.wav", "could not read pipe.wav" }, Case { "folder.wav", "folder.wav is not there" },
                          Case { "nothing.wav", "nothing.wav is not there" } })
    {
        juce::String error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ (loadAudioData (scratch.file (c.name), error), nullptr) << c.name;
        EXPECT_EQ (error, c.message);
        EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), 1.0) << c.name;
    }
}

// The three ways of keeping channels, from a file whose channels differ.
TEST (SoundFileReader, ChannelsAreKeptAsAsked)
{
    testsound::ScratchFolder scratch;
    for (auto extension : { "wav", "flac", "ogg" })
    {
        SCOPED_TRACE (extension);
        const auto file = scratch.file (juce::String ("three.") + extension);
        testsound::Channels channels { std::vector<float> (4000, 0.6f), std::vector<float> (4000, -0.3f), std::vector<float> (4000, 0.0f) };
        ASSERT_TRUE (testsound::writeSound (file, channels, 48000.0, 16));

        const auto middle = [] (const DecodedSound& s, int c) { return s.buffer.getSample (c, 2000); };
        SoundFileFailure failure;
        const auto both = readSoundFile (file, { SoundChannels::leftAndRight }, failure);
        const auto mixed = readSoundFile (file, { SoundChannels::mixedToOne }, failure);
        const auto first = readSoundFile (file, { SoundChannels::firstOnly, 900.0, 1000 }, failure);
        ASSERT_TRUE (both && mixed && first);
        EXPECT_NEAR (middle (*both, 0), 0.6f, 0.02f);
        EXPECT_NEAR (middle (*both, 1), -0.3f, 0.02f);
        EXPECT_NEAR (middle (*mixed, 0), 0.1f, 0.02f);
        EXPECT_EQ (first->buffer.getNumChannels(), 1);
        EXPECT_EQ (first->buffer.getNumSamples(), 1000);
        EXPECT_NEAR (first->buffer.getSample (0, 500), 0.6f, 0.02f);
        EXPECT_EQ (both->buffer.getNumSamples(), 4000);
    }
}

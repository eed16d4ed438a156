/*
 * Checks the export from file naming to the finished file. A writer is created for a target, takes
 * blocks of stereo samples and must be finished before the result counts; the tests read that
 * result back with the framework and, where installed, with external tools. The other cases end
 * early or fail: a writer dropped unfinished, a folder that does not exist, a rate the format
 * cannot carry and a disk that fills up. There the target must keep its old contents or not
 * appear, and the error must say what went wrong.
 */
#include "engine/export/ExportFiles.h"
#include "tests/support/SoundMeasure.h"
#include "tests/support/TestSoundFiles.h"
#include "tests/engine/export/ExternalAudioTools.h"
#include <gtest/gtest.h>
#include <optional>
#include "tests/support/FileSizeLimit.h"
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

TEST (ExportFiles, TrackFileNamesAddTheTrackNumberedOnACaseBlindClash)
{
    const juce::File chosen ("/music/Mix.flac");
    // Carries the names already given from one call to the next, which is how the second "drums"
    // gets a 2 and the third a 3; a new list starts the numbering afresh.
    juce::StringArray used;

    const char* names[] = { "Drums", "drums", "DRUMS", "Bass/Low: ok?", "Track 4" };
    const char* expected[] = { "Mix - Drums.flac", "Mix - drums 2.flac", "Mix - DRUMS 3.flac", "Mix - BassLow ok.flac",
                               "Mix - Track 4.flac" };

    for (int i = 0; i < 5; ++i)
    {
        const auto file = exportTrackFile (chosen, names[i], used);
        EXPECT_EQ (file.getFileName(), juce::String (expected[i]));
        EXPECT_EQ (file.getParentDirectory(), chosen.getParentDirectory());
    }

    juce::StringArray fresh;
    EXPECT_EQ (exportTrackFile (juce::File ("/music/Mix"), "Bass", fresh).getFileName(), "Mix - Bass")
        << "a chosen name without extension gives files without one";
}

namespace
{
// Two blocks of a 440 Hz sine at 0.5 on the left and -0.25 times it on the right.
void writeTone (ExportFileWriter& writer, double rate, int frames)
{
    auto left = sound::sine (440.0, rate, (size_t) frames, 0.5f);
    std::vector<float> right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = -0.5f * left[i];
    // The last block may be short: 48000 frames make 46 blocks of 1024 and one of 896. A failed
    // assertion here leaves only this helper, not the test that called it.
    for (int start = 0; start < frames; start += 1024)
        ASSERT_TRUE (writer.write (left.data() + start, right.data() + start, std::min (1024, frames - start)));
}
} // namespace

TEST (ExportFiles, EveryFormatWritesStereoAtTheRateThatTheFrameworkReadsBack)
{
    testsound::ScratchFolder scratch;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    struct Case
    {
        const char* name;
        int bits;
        double rate;
    };
    // The upper-case extension checks that the format is chosen regardless of case, and the name
    // without an extension must give a 24-bit WAV.
    const Case cases[] = { { "a.wav", 24, 48000.0 }, { "b.FLAC", 24, 44100.0 }, { "c.ogg", 16, 48000.0 },
                           { "d.mp3", 16, 44100.0 }, { "e", 24, 48000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = scratch.file (c.name);
        // Old contents must not remain: the file is replaced whole.
        file.replaceWithText (juce::String::repeatedString ("old", 100000));

        juce::String error;
        auto writer = ExportFileWriter::create (file, c.rate, error);
        ASSERT_NE (writer, nullptr) << error;
        writeTone (*writer, c.rate, 48000);
        ASSERT_TRUE (writer->finish (error)) << error;

        // The format manager goes by the file extension, so the file without one is opened as WAV
        // directly. The reader takes over the released stream, and the true has the stream deleted
        // if opening fails.
        std::unique_ptr<juce::AudioFormatReader> reader (
            juce::String (c.name) == "e" ? juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true)
                                        : formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, c.rate);
        // MP3 stores no bit depth, so its entry in the table is not compared.
        if (! juce::String (c.name).endsWithIgnoreCase ("mp3"))
            EXPECT_EQ ((int) reader->bitsPerSample, c.bits);

        juce::AudioBuffer<float> back (2, (int) reader->lengthInSamples);
        reader->read (&back, 0, back.getNumSamples(), 0, true, true);
        const double leftDb = sound::gainToDb (sound::rms (back.getReadPointer (0), (size_t) back.getNumSamples()));
        const double rightDb = sound::gainToDb (sound::rms (back.getReadPointer (1), (size_t) back.getNumSamples()));
        // A 0.5 sine is -9 dB RMS, the right channel 6 dB lower (allowing lossy codecs and padding).
        EXPECT_NEAR (leftDb, -9.03, 0.5);
        // As a difference between channels, a level loss common to both cancels out, such as
        // silence padded on by a codec. Half the amplitude is 20 * log10 (0.5) = -6.02 dB, and
        // swapped channels would give +6.02.
        EXPECT_NEAR (rightDb - leftDb, -6.02, 0.3);
        EXPECT_NEAR (sound::fftPeakFrequency (back.getReadPointer (0), (size_t) back.getNumSamples(), c.rate), 440.0, 2.0);

        if (juce::String (c.name).endsWithIgnoreCase ("mp3"))
            EXPECT_NEAR ((double) reader->lengthInSamples, 48000.0, 3000.0) << "length within the encoder's padding";
        else
            EXPECT_EQ (reader->lengthInSamples, 48000);
        reader.reset();

        if (externaltools::found ("ffprobe"))
        {
            const auto probe = externaltools::probe (file);
            ASSERT_TRUE (probe.ok);
            EXPECT_EQ (probe.sampleRate, (int) c.rate);
            EXPECT_EQ (probe.channels, 2);
            // The tolerance leaves room for MP3 padding: 0.07 s at 44100 Hz is 3087 samples, about
            // the 3000 allowed above.
            EXPECT_NEAR (probe.seconds, 48000.0 / c.rate, 0.07);
        }
        if (juce::String (c.name).endsWithIgnoreCase ("flac") && externaltools::found ("flac"))
            EXPECT_TRUE (externaltools::flacTestPasses (file));
    }

    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFiles), 5) << "no temporary files are left behind";
}

TEST (ExportFiles, AnAbandonedFileLeavesTheTargetAsItWas)
{
    testsound::ScratchFolder scratch;
    for (const char* name : { "keep.wav", "keep.mp3" })
    {
        const auto file = scratch.file (name);
        file.replaceWithText ("previous");
        {
            juce::String error;
            // The writer goes out of scope at the end of this block without finish, so its
            // destructor has to discard what was written.
            auto writer = ExportFileWriter::create (file, 48000.0, error);
            ASSERT_NE (writer, nullptr);
            writeTone (*writer, 48000.0, 4096);
        }
        EXPECT_EQ (file.loadFileAsString(), "previous");
    }
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST (ExportFiles, FailuresNameTheFileOrTheRate)
{
    testsound::ScratchFolder scratch;
    juce::String error;

    EXPECT_EQ (ExportFileWriter::create (scratch.file ("missing/x.wav"), 48000.0, error), nullptr);
    EXPECT_EQ (error, "could not write " + scratch.file ("missing/x.wav").getFullPathName());

    EXPECT_EQ (ExportFileWriter::create (scratch.file ("missing/x.mp3"), 48000.0, error), nullptr);
    EXPECT_EQ (error, "could not write " + scratch.file ("missing/x.mp3").getFullPathName());

    EXPECT_EQ (createExportWriter (scratch.file ("missing/x.flac"), 48000.0, error), nullptr);
    EXPECT_EQ (error, "could not write " + scratch.file ("missing/x.flac").getFullPathName());

    // FLAC cannot carry a rate above 655350 Hz.
    EXPECT_EQ (ExportFileWriter::create (scratch.file ("x.flac"), 700000.0, error), nullptr);
    EXPECT_EQ (error, "could not make a .flac file at 700000 Hz");

    // 12345 Hz is not among the sample rates MP3 defines.
    EXPECT_EQ (ExportFileWriter::create (scratch.file ("x.mp3"), 12345.0, error), nullptr);
    EXPECT_TRUE (error.contains ("12345 Hz")) << error;
}

namespace
{
// A folder whose disk is full after a megabyte: a small memory file system mounted on it
// where the system lets the test mount one, else a limit of a megabyte on the size of any
// file this process writes (and the signal for going past it ignored, so the write fails).
class FullDisk
{
public:
    FullDisk()
    {
        folder.createDirectory();
        // The folder has to exist before anything can be mounted on it. Mounting usually needs
        // privileges, so a refusal is expected and leads to the size limit instead.
        if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=1m") == 0)
        {
            mounted = true;
            return;
        }
        limit.emplace (1 << 20);
    }
    // Unmounting comes first, since a folder that is still a mount point cannot be removed. The
    // limit is lifted here as well, so that it does not reach into later tests of the same
    // process.
    ~FullDisk()
    {
        if (mounted)
            ::umount (folder.getFullPathName().toRawUTF8());
        limit.reset();
        folder.deleteRecursively();
    }
    bool ready() const { return mounted || (limit && limit->active); }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    // Hidden files are counted separately, so that a temporary file whose name starts with a dot
    // is noticed too; the first count leaves them out, so none is counted twice.
    int files() const { return folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*")
                               + folder.getNumberOfChildFiles (juce::File::findFiles, ".*"); }

private:
    juce::File folder = testsound::uniqueTemporaryFile ("sorvelin-full-disk");
    bool mounted = false;
    // Optional because it is built only when mounting fails; with the small file system in place
    // the process keeps its usual limit.
    std::optional<FileSizeLimit> limit;
};
} // namespace

// Every format on a disk that fills up says the file could not be written, and leaves
// nothing behind: the Ogg writer, which never looks at its writes, kept 40 s of an 88 s song
// under the song's name and said nothing.
TEST (ExportFiles, AFullDiskFailsEveryFormatAndLeavesNoPartialFile)
{
    FullDisk disk;
    if (! disk.ready())
        GTEST_SKIP() << "neither a small file system nor a file size limit could be set";

    juce::Random random (7);
    std::vector<float> left (4096), right (4096);
    for (const char* name : { "Song.wav", "Song.flac", "Song.ogg", "Song.mp3" })
    {
        const auto target = disk.file (name);
        juce::String error;
        auto writer = ExportFileWriter::create (target, 48000.0, error);
        ASSERT_NE (writer, nullptr) << name << ": " << error;

        // Noise, which no encoder squeezes below a megabyte in two minutes.
        bool taken = true;
        // At most 1406 blocks, about 5.76 million frames; as 24-bit stereo that is some 34 MB, far
        // past the megabyte. The loop stops at the first refused write.
        for (int block = 0; block < 48000 * 120 / 4096 && taken; ++block)
        {
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = random.nextFloat() - 0.5f;
                right[i] = random.nextFloat() - 0.5f;
            }
            taken = writer->write (left.data(), right.data(), 4096);
        }
        // The verdict is taken from finish and not from write, because a format may accept every
        // block and the loss only show at the end.
        EXPECT_FALSE (writer->finish (error)) << name;
        EXPECT_FALSE (error.isEmpty()) << name;
        // Destroyed before the folder is looked at, so that any cleaning up in the destructor has
        // happened. An empty folder also gives the next format the whole megabyte again.
        writer.reset();
        EXPECT_FALSE (target.exists()) << name;
        EXPECT_EQ (disk.files(), 0) << name << ": no partial file is left";
    }
}

// Copying the clips' sound files beside a saved project.
#include <gtest/gtest.h>
#include "files/ClipFiles.h"
#include "model/AudioFileLoading.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include "model/FileCopies.h"
#include "model/SongEditing.h"
#include "tests/support/TestSoundFiles.h"
#include <sys/stat.h>

namespace
{
// A clip of a file as the window holds it once the file decoded (its sound set).
AudioClip clipOf (const juce::File& file, bool decoded = true)
{
    AudioClip clip;
    clip.path = file.getFullPathName();
    clip.length = 0.5;
    if (decoded)
        clip.sound = std::make_shared<AudioData>();
    return clip;
}

juce::File sineFile (const juce::File& file, double hz)
{
    EXPECT_TRUE (file.getParentDirectory().createDirectory());
    EXPECT_TRUE (testsound::writeSound (file, testsound::sines ({ hz }, 48000.0, 4800), 48000.0));
    return file;
}

int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles);
}
} // namespace

// Two sounds called "Kick.wav" from two folders, of one length (so of one size): the second
// is copied beside the first under a numbered name, never reusing the other sound. A second
// save finds every clip inside the folder and copies nothing; a clip of a file handled
// earlier in the pass follows it.
TEST (ClipFiles, SameNamedSoundsOfDifferentContentGetANumberedCopyAndASecondSaveCopiesNothing)
{
    testsound::ScratchFolder scratch;
    const auto first = sineFile (scratch.file ("a/Kick.wav"), 440.0);
    const auto second = sineFile (scratch.file ("b/Kick.wav"), 660.0);
    ASSERT_EQ (first.getSize(), second.getSize());

    Song song;
    song.audioClips[0] = { clipOf (first), clipOf (second) };
    song.audioClips[3] = { clipOf (second) };
    AudioCache cache;
    const auto project = scratch.file ("Song.sorvelin");
    EXPECT_EQ (collectClipFiles (song, project, cache), 3);

    const auto folder = scratch.file ("Song audio");
    EXPECT_EQ (song.audioFolder, folder);
    const auto kick = folder.getChildFile ("Kick.wav"), numbered = folder.getChildFile ("Kick(2).wav");
    EXPECT_EQ (song.audioClips[0][0].path, kick.getFullPathName());
    EXPECT_EQ (song.audioClips[0][1].path, numbered.getFullPathName());
    EXPECT_EQ (song.audioClips[3][0].path, numbered.getFullPathName());
    EXPECT_TRUE (sameFileContents (kick, first));
    EXPECT_TRUE (sameFileContents (numbered, second));
    EXPECT_EQ (filesIn (folder), 2);
    EXPECT_EQ (cache[numbered.getFullPathName()], song.audioClips[0][1].sound) << "the copy's sound is the clip's";

    EXPECT_EQ (collectClipFiles (song, project, cache), 0);
    EXPECT_EQ (filesIn (folder), 2);

    // Another project's copy of the same sound already in the folder is used again.
    Song other;
    other.audioClips[1] = { clipOf (second) };
    EXPECT_EQ (collectClipFiles (other, project, cache), 1);
    EXPECT_EQ (other.audioClips[1][0].path, numbered.getFullPathName());
    EXPECT_EQ (filesIn (folder), 2);
}

// A project from elsewhere may point its clips at any file. Only files that decoded as
// sound, with a sound file's name, that are plain files are copied: everything else keeps
// its path and nothing of it reaches the audio folder.
TEST (ClipFiles, OnlyDecodedSoundFilesAreCopied)
{
    testsound::ScratchFolder scratch;
    const auto key = scratch.file ("home/.ssh/id_ed25519");
    ASSERT_TRUE (key.getParentDirectory().createDirectory());
    ASSERT_TRUE (key.replaceWithText ("PRIVATE KEY"));
    const auto undecoded = sineFile (scratch.file ("home/never.wav"), 220.0);
    const auto pipe = scratch.file ("home/pipe.wav");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto good = sineFile (scratch.file ("home/good.wav"), 330.0);

    struct Case
    {
        const char* what;
        AudioClip clip;
        bool copied;
    };
    const std::vector<Case> cases {
        { "a key that is not a sound, though given a sound", clipOf (key), false },
        { "a sound file that never decoded", clipOf (undecoded, false), false },
        { "a named pipe", clipOf (pipe), false },
        { "a folder", clipOf (scratch.file ("home")), false },
        { "a relative path", [] { AudioClip c; c.path = "x/good.wav"; c.sound = std::make_shared<AudioData>(); return c; }(), false },
        { "a decoded sound file", clipOf (good), true },
    };

    const auto project = scratch.file ("shared/Song.sorvelin");
    for (const auto& c : cases)
    {
        Song song;
        song.audioClips[2] = { c.clip };
        AudioCache cache;
        EXPECT_EQ (collectClipFiles (song, project, cache), c.copied ? 1 : 0) << c.what;
        EXPECT_EQ (song.audioClips[2][0].path != c.clip.path, c.copied) << c.what;
    }
    const auto folder = songAudioFolder (project);
    EXPECT_EQ (filesIn (folder), 1);
    EXPECT_TRUE (folder.getChildFile ("good.wav").existsAsFile());
}

// A clip whose file has gone since it was read keeps its sound: the save writes it into
// the audio folder as a WAV file of the file's name, rate and sample size (24 bits for a
// lossy file), in one channel when both are the same. Clips of one gone file share the
// one copy; the copy is found again by a later save.
TEST (ClipFiles, AGoneFilesSoundIsWrittenAtItsOwnRateAndSampleSize)
{
    struct Case
    {
        const char* name;
        double rate;
        int bits;
        bool stereo;
        int bitsWritten;
    };
    const Case cases[] = {
        { "Pad.wav", 96000.0, 24, true, 24 },
        { "Hit.aiff", 22050.0, 8, false, 8 },
        { "Loop.flac", 44100.0, 16, false, 16 },
        { "Take.ogg", 48000.0, 16, true, 24 },
    };
    for (const auto& c : cases)
    {
        testsound::ScratchFolder scratch;
        const auto file = scratch.file (c.name);
        const auto channels = c.stereo ? testsound::sines ({ 220.0, 330.0 }, c.rate, (int) c.rate / 2)
                                       : testsound::sines ({ 220.0 }, c.rate, (int) c.rate / 2);
        ASSERT_TRUE (testsound::writeSound (file, channels, c.rate, c.bits)) << c.name;
        juce::String error;
        auto clip = clipOf (file);
        clip.sound = loadAudioData (file, error);
        ASSERT_NE (clip.sound, nullptr) << c.name << ": " << error;
        ASSERT_TRUE (file.deleteFile());

        Song song;
        song.audioClips[0] = { clip, clip };
        AudioCache cache;
        const auto project = scratch.file ("Song.sorvelin");
        EXPECT_EQ (collectClipFiles (song, project, cache), 2) << c.name;
        const auto kept = scratch.file ("Song audio").getChildFile (file.getFileNameWithoutExtension() + ".wav");
        EXPECT_EQ (song.audioClips[0][0].path, kept.getFullPathName()) << c.name;
        EXPECT_EQ (song.audioClips[0][1].path, kept.getFullPathName()) << c.name;
        EXPECT_EQ (cache[kept.getFullPathName()], clip.sound);

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (kept.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->sampleRate, c.rate) << c.name;
        EXPECT_EQ ((int) reader->bitsPerSample, c.bitsWritten) << c.name;
        EXPECT_EQ (reader->numChannels, c.stereo ? 2u : 1u) << c.name;
        const auto again = loadAudioData (kept, error);
        ASSERT_NE (again, nullptr);
        ASSERT_EQ (again->buffer.getNumSamples(), clip.sound->buffer.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < again->buffer.getNumSamples(); i += 97)
                ASSERT_NEAR (again->buffer.getSample (ch, i), clip.sound->buffer.getSample (ch, i), c.bitsWritten == 8 ? 1.0e-2 : 1.0e-4)
                    << c.name << " channel " << ch << " sample " << i;

        // Saved again (say, as another project beside it) the copy is used again.
        clip.path = file.getFullPathName();
        Song other;
        other.audioClips[5] = { clip };
        EXPECT_EQ (collectClipFiles (other, project, cache), 1);
        EXPECT_EQ (other.audioClips[5][0].path, kept.getFullPathName());
        EXPECT_EQ (filesIn (scratch.file ("Song audio")), 1) << c.name;
    }
}

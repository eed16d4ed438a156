/*
 * Runs recording takes from the host's side and checks the clip and the file they leave behind.
 * TakeHost supplies the song, the transport state and the folders to syncSoundInRecording,
 * startSoundInRecording and stopSoundInRecording, while its play feeds the take blocks as the
 * audio callback would. A test starts a take, plays, stops it and then looks in song.audioClips
 * under the edited layer, 3. placeTake, takeFileFor and takeFolderFor are tested without a host,
 * on plain values.
 */
#include "engine/export/SoundInRecording.h"
#include "model/AudioData.h"
#include "model/AudioFileLoading.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/SoundMeasure.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480;

// A main component as far as a take needs one.
struct TakeHost : SoundInHost
{
    testsound::ScratchFolder scratch;
    // Has to be declared before take, which is initialised from it.
    std::atomic<bool> playing { true };
    bool recording = true;
    SoundInTake take { playing };
    Song song;
    juce::File project;
    // A negative value adds no latency: the looped take below leaves it at -1 and its clip starts
    // at exactly 2.0 s.
    int latencySamples = -1;
    // The tests that go through syncSoundInRecording set this; the others call start and stop
    // directly.
    bool interactive = false;
    int layer = 3;
    int changes = 0;
    juce::StringArray warnings;

    SoundInTake& soundInTake() override { return take; }
    Song& editedSong() override { return song; }
    bool songPlaying() const override { return playing.load(); }
    bool songRecording() const override { return recording; }
    double deviceSampleRate() const override { return rate; }
    int editedLayer() const override { return layer; }
    juce::File projectFile() const override { return project; }
    juce::File userFolder() const override { return scratch.get(); }
    bool isInteractive() const override { return interactive; }
    int deviceLatencySamples() const override { return latencySamples; }
    // Loads the file from disk at each call, so a clip's sound is what was really written. Nothing
    // is kept, which is why forgetCachedAudio has nothing to do.
    std::shared_ptr<AudioData> getCachedAudio (const juce::String& path, juce::String& error) override
    {
        return loadAudioData (juce::File (path), error);
    }
    void forgetCachedAudio (const juce::String&) override {}
    void songChanged() override { ++changes; }
    void soundInChanged() override {}
    void showWarning (const juce::String& title, const juce::String& text) override { warnings.add (title + ": " + text); }

    // Plays `seconds` of a mono 330 Hz input through the callback's calls, with the beat
    // the player reports for each block: from `beat`, wrapping to the loop start at the
    // loop end when the loop is on.
    void play (double seconds, double beat = 0.0)
    {
        // One block of sine is repeated, and 330 Hz makes 3.3 cycles in it, so the wave jumps at
        // block edges. That does for checks of peak level and of equal channels, but not of pitch.
        auto input = sound::sine (330.0, rate, (size_t) block, 0.4f);
        const float* channels[] = { input.data() };
        const double beatsPerBlock = block / rate * song.bpm / 60.0;
        // A block is 10 ms, so 4 s are 400 calls, 0.03 s are 3, and 0 s makes none, like a song
        // that did not play.
        for (int n = 0; n < (int) std::lround (seconds * rate / block); ++n)
        {
            take.writeSoundInBlock (channels, 1, block, beat);
            beat += beatsPerBlock;
            // At 120 bpm a block is 0.02 beats, and adding that 200 times may end a hair below the
            // loop end. The allowance keeps the wrap from coming a block late; any overshoot is
            // carried past the loop start.
            if (song.loop && beat >= song.loopEnd - 1e-9)
                beat = song.loopStart + (beat - song.loopEnd);
        }
    }
};
} // namespace

// The same sync call both starts and ends the take: it acts on the switch and the transport state
// it finds, so the test changes those between the calls.
TEST (SoundInRecording, ATakeBecomesAClipOnTheTrackWithTheLatencySkipped)
{
    TakeHost host;
    host.interactive = true;
    host.latencySamples = 480; // 10 ms
    host.take.soundInOn = true;

    syncSoundInRecording (host);
    ASSERT_TRUE (host.take.takeRecording.load());
    EXPECT_EQ (soundInButtonText (host.take), "Sound in: REC");
    // Copied now, so that the checks after the take has ended do not depend on what takeFile holds
    // by then.
    const auto file = host.take.takeFile;
    EXPECT_EQ (file.getParentDirectory(), host.scratch.file ("Recordings"));
    EXPECT_TRUE (file.getFileName().matchesWildcard ("Recording 20*-*-* *-*-*.wav", false)) << file.getFileName();

    host.play (4.0, 8.0);
    host.playing = false;
    syncSoundInRecording (host);
    EXPECT_FALSE (host.take.takeRecording.load());
    EXPECT_EQ (soundInButtonText (host.take), "Sound in");

    ASSERT_EQ (host.song.audioClips[3].size(), 1u);
    const auto& clip = host.song.audioClips[3][0];
    EXPECT_EQ (clip.path, file.getFullPathName());
    EXPECT_DOUBLE_EQ (clip.start, 8.0);
    // The 480 samples of latency are skipped by the clip's offset, not cut from the file, which
    // still holds the full 4 s. Start is in beats, offset and length are in seconds.
    EXPECT_NEAR (clip.offset, 0.01, 1e-9);
    EXPECT_NEAR (clip.length, 3.99, 1e-9);
    EXPECT_EQ (host.song.bars, 4) << "beat 8 + 3.99 s at 120 bpm ends inside bar 4";
    EXPECT_EQ (host.changes, 1);

    // The file: 24-bit stereo at the rate, the mono input on both channels.
    ASSERT_NE (clip.sound, nullptr);
    const auto& b = clip.sound->buffer;
    EXPECT_EQ (b.getNumSamples(), 4 * 48000);
    EXPECT_NEAR (sound::peak (b.getReadPointer (0), (size_t) b.getNumSamples()), 0.4f, 1e-3f);
    // 997 is prime, so the samples compared fall on different places within the 480-sample blocks.
    for (int i = 0; i < b.getNumSamples(); i += 997)
        ASSERT_EQ (b.getSample (0, i), b.getSample (1, i));
    // Opened again without the cache to see the stored format. The reader takes over the released
    // stream, and the true has the stream deleted if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 2u);
}

// The file exists as soon as the take starts, so a take that is not kept has to remove it as well
// as add no clip.
TEST (SoundInRecording, ATakeWhoseSongNeverPlayedOrThatIsTooShortIsDeleted)
{
    for (double seconds : { 0.0, 0.03 })
    {
        TakeHost host;
        host.take.soundInOn = true;
        startSoundInRecording (host);
        const auto file = host.take.takeFile;
        ASSERT_TRUE (file.existsAsFile());

        host.play (seconds);
        stopSoundInRecording (host);
        EXPECT_FALSE (file.exists()) << seconds;
        EXPECT_TRUE (host.song.audioClips[3].empty());
    }
}

// The 4.5 s make two full passes of 2 s and 0.5 s of a third. The last piece is too short to keep,
// so the clip is the second pass: 2 s into the file, placed at the loop start.
TEST (SoundInRecording, ALoopedTakeKeepsTheLastCompletePass)
{
    TakeHost host;
    host.song.loop = true;
    host.song.loopStart = 4.0;
    host.song.loopEnd = 8.0; // 2 s at 120 bpm

    host.take.soundInOn = true;
    startSoundInRecording (host);
    host.play (4.5, 4.0); // jumps at 2 s and 4 s
    stopSoundInRecording (host);

    EXPECT_EQ (host.take.jumpCount.load(), 2);
    ASSERT_EQ (host.song.audioClips[3].size(), 1u);
    const auto& clip = host.song.audioClips[3][0];
    EXPECT_NEAR (clip.start, 4.0, 1e-9);
    EXPECT_NEAR (clip.offset, 2.0, 1e-9);
    EXPECT_NEAR (clip.length, 2.0, 1e-9);
}

TEST (SoundInRecording, ThePassKeptDependsOnHowMuchFollowsTheLastJump)
{
    Song song;
    song.loop = true;
    song.loopStart = 0.0;
    song.loopEnd = 4.0; // 2 s
    const double latency = 0.01;

    struct Case
    {
        const char* what;
        double duration, startBeat;
        // A jump is a sample position in the file and the beat the song went to: 96000 is 2 s in.
        std::vector<SoundInTake::Jump> jumps;
        TakePlacement expected;
    };
    // With a 2 s pass and 10 ms of latency, 5.9 s leave 1.9 s after the jump at 4 s, so that part
    // is kept from 4.01 for 1.89 s. With 4.5 s just 0.5 s follow, and the pass from 2.01 to 4.01
    // is kept. After a single jump the longer side wins: 1.29 s after it against 0.2 s before it
    // in the fifth case.
    const Case cases[] = {
        { "no jump: all but the latency", 3.0, 1.0, {}, { 1.0, 0.01, 2.99 } },
        { "1.9 s after the second jump is 90 % of a pass", 5.9, 0.0, { { 96000, 0.0 }, { 192000, 0.0 } },
          { 0.0, 4.01, 1.89 } },
        { "0.5 s after: the pass between the jumps", 4.5, 0.0, { { 96000, 0.0 }, { 192000, 0.0 } }, { 0.0, 2.01, 2.0 } },
        { "one jump, little after it: the part before it", 2.3, 0.0, { { 96000, 0.0 } }, { 0.0, 0.01, 2.0 } },
        { "one jump late in the loop, more after it", 1.5, 3.6, { { 9600, 0.0 } }, { 0.0, 0.21, 1.29 } },
        { "one jump, then nearly nothing", 0.21, 2.0, { { 9600, 0.0 } }, { 2.0, 0.01, 0.2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto p = placeTake (song, c.duration, latency, c.startBeat, c.jumps.data(), (int) c.jumps.size(), rate);
        EXPECT_NEAR (p.start, c.expected.start, 1e-9);
        EXPECT_NEAR (p.offset, c.expected.offset, 1e-9);
        EXPECT_NEAR (p.length, c.expected.length, 1e-9);
        EXPECT_GE (p.length, 0.05) << "the take keeps its sound";
    }
}

TEST (SoundInRecording, TakesOfOneSecondAreNumberedAndSavedSongsRecordBesideTheProject)
{
    testsound::ScratchFolder scratch;
    // juce::Time counts months from zero, so the 2 is March, as in the expected name.
    const juce::Time when (2026, 2, 3, 4, 5, 6, 0, true);
    const auto first = takeFileFor (scratch.get(), when);
    EXPECT_EQ (first.getFileName(), "Recording 2026-03-03 04-05-06.wav");
    // The number depends on the file being there: without this the second call would find the
    // plain name free.
    first.create();
    EXPECT_EQ (takeFileFor (scratch.get(), when).getFileName(), "Recording 2026-03-03 04-05-06(2).wav");

    EXPECT_EQ (takeFolderFor ({}, scratch.get()), scratch.file ("Recordings"));
    const auto project = scratch.file ("Tune.sorvelin");
    EXPECT_EQ (takeFolderFor (project, scratch.get()), scratch.file ("Recordings")) << "a project not yet written";
    // The project file has to exist on disk before its own folder is used; a chosen path alone is
    // not enough.
    project.replaceWithText ("{}");
    EXPECT_EQ (takeFolderFor (project, scratch.get()), scratch.file ("Tune audio"));
}

TEST (SoundInRecording, AFolderThatCannotBeWrittenSwitchesSoundInOff)
{
    TakeHost host;
    host.interactive = true;
    // A plain file under the folder's name keeps the folder from being created.
    host.scratch.file ("Recordings").replaceWithText ("a file where the folder should be");
    host.take.soundInOn = true;

    syncSoundInRecording (host);
    EXPECT_FALSE (host.take.takeRecording.load());
    EXPECT_FALSE (host.take.soundInOn.load());
    ASSERT_EQ (host.warnings.size(), 1);
    EXPECT_EQ (host.warnings[0], "Not recording: Could not write a recording in " + host.scratch.file ("Recordings").getFullPathName());
}

TEST (SoundInRecording, WritingABlockAllocatesNothingAndWaitsOnNoLock)
{
    TakeHost host;
    host.take.soundInOn = true;
    startSoundInRecording (host);

    // Opposite signs show a swap or a mix of the two channels in the last check.
    std::vector<float> left (block, 0.1f), right (block, -0.1f);
    const float* channels[] = { left.data(), right.data() };
    // The first block goes in before the counters exist, so work done once at the start of a take
    // is not counted.
    host.take.writeSoundInBlock (channels, 2, block, 0.0);
    {
        AllocationCounter counter;
        LockCounter locks;   // nor waits on a lock, not even to wake the recording thread
        // Beats go up by 0.02, one block at 120 bpm, so the take sees steady playing and no jump.
        // With the first block this makes 0.5 s, long enough to be kept.
        for (int i = 1; i < 50; ++i)
            host.take.writeSoundInBlock (channels, 2, block, i * 0.02);
        EXPECT_EQ (counter.count(), 0u);
        EXPECT_EQ (locks.count(), 0u);
    }
    // The counters have gone out of scope by now, since stopping reads the file back and
    // allocates.
    stopSoundInRecording (host);
    ASSERT_EQ (host.song.audioClips[3].size(), 1u);
    EXPECT_NEAR (host.song.audioClips[3][0].sound->buffer.getSample (1, 100), -0.1f, 1e-4f);
}

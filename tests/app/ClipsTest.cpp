// Sound files as audio clips in the window: added, heard at their beat through the window's
// own audio callback, following the tempo through their stretched copy, put on the track
// from the sounds panel and copied beside a saved project.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "model/EffectParamKeys.h"
#include "model/SongEditing.h"
#include "tests/app/MessagePump.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/SoundMeasure.h"
#include "tests/support/TestSoundFiles.h"
#include <juce_audio_formats/juce_audio_formats.h>

using namespace windowtest;

namespace
{
constexpr int blockSize = 512;
constexpr double rate = 48000.0;

// The window's main component prepared as a device would prepare it (send D's tape hiss
// off, so silence is exact), its alerts collected.
struct Window : MainComponent
{
    Window() : MainComponent (false)
    {
        prepareToPlay (blockSize, rate);
        setEffectParam (engine.sends[3], "spool_on", 0);
    }
    void showAlert (juce::MessageBoxIconType, const juce::String& title, const juce::String& text) override
    {
        alerts.add (title + ": " + text);
    }

    // The left channel of this many seconds from the start of the song (after a block
    // stopped, so the player starts again).
    std::vector<float> play (double seconds)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        playbackState.playing = false;
        getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));
        playbackState.startBeat = 0.0;
        playbackState.playing = true;
        std::vector<float> left;
        while (left.size() < (size_t) (seconds * rate))
        {
            block.clear();
            getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));
            left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }
        return left;
    }

    const std::vector<AudioClip>& clips() const { return song.audioClips[(size_t) currentLayer]; }
    juce::StringArray alerts;
};

juce::File tone (const testsound::ScratchFolder& scratch, const juce::String& name, double seconds, double hz = 440.0)
{
    const auto file = scratch.file (name);
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (testsound::writeSound (file, testsound::sines ({ hz, hz }, rate, (int) (seconds * rate)), rate));
    return file;
}

// The first sample from `from` on whose magnitude reaches the level, or -1.
int firstLoud (const std::vector<float>& s, size_t from, float level = 0.02f)
{
    for (size_t i = from; i < s.size(); ++i)
        if (std::abs (s[i]) >= level)
            return (int) i;
    return -1;
}

float peakIn (const std::vector<float>& s, int from, int to) { return sound::peak (s.data() + from, (size_t) (to - from)); }
} // namespace

// One decode serves every clip of a file; each added clip is one undo step, selected, and
// heard from its beat: at 120 bpm beat 4 sounds at 2 s.
TEST (Clips, AddedClipsShareOneDecodedSoundAndSoundFromTheirBeat)
{
    testsound::ScratchFolder scratch;
    const auto file = tone (scratch, "tone.wav", 0.5);
    Window w;
    ASSERT_TRUE (w.addAudioClip (file.getFullPathName(), w.currentLayer, 4.0));
    ASSERT_TRUE (w.addAudioClip (file.getFullPathName(), w.currentLayer, 8.0));
    ASSERT_EQ (w.clips().size(), 2u);
    EXPECT_EQ (w.audioCache.size(), 1u);
    EXPECT_EQ (w.clips()[0].sound, w.clips()[1].sound);
    EXPECT_DOUBLE_EQ (w.clips()[1].length, 0.5);
    EXPECT_EQ (w.sequencer.arrangeView.selectedClips, (Selection { { w.currentLayer, 1 } }));

    const auto played = w.play (4.5);
    EXPECT_LT (peakIn (played, 0, 95900), 1.0e-4f);
    EXPECT_NEAR (firstLoud (played, 0), 96000, 40);
    // The tone at the layer's volume 0.8: RMS 0.4 / sqrt 2.
    EXPECT_NEAR (sound::rms (played.data() + 97000, 20000), 0.2828, 0.01);
    EXPECT_NEAR (sound::fftPeakFrequency (played.data() + 96000, 16384, rate), 440.0, 2.0);
    EXPECT_LT (peakIn (played, 120200, 191900), 1.0e-4f);
    EXPECT_NEAR (firstLoud (played, 120200), 192000, 40);

    // A clip past the song's end makes the song longer; a step back takes it away again.
    ASSERT_TRUE (w.addAudioClip (file.getFullPathName(), w.currentLayer, 30.0));
    EXPECT_EQ (w.song.bars, 8);
    w.undoRedoSong (false);
    EXPECT_EQ (w.clips().size(), 2u);
    w.undoRedoSong (false);
    EXPECT_EQ (w.clips().size(), 1u);

    w.undoRedoSong (false);
    EXPECT_TRUE (w.clips().empty());
    EXPECT_FALSE (w.songHistory.canUndo());

    // An unreadable file or a track that does not exist adds nothing and no undo step.
    const auto broken = scratch.file ("broken.wav");
    broken.replaceWithText ("not a sound");
    EXPECT_FALSE (w.addAudioClip (broken.getFullPathName(), w.currentLayer, 0.0));
    EXPECT_FALSE (w.addAudioClip (file.getFullPathName(), 16, 0.0));
    EXPECT_FALSE (w.addAudioClip (file.getFullPathName(), -1, 0.0));
    EXPECT_FALSE (w.songHistory.canUndo());
    EXPECT_TRUE (w.clips().empty());
}

// A loop of its own tempo (100 bpm) placed after a change to 150 bpm plays 1.5 times
// faster through its stretched copy, made off the message thread: a 1 s tone lasts 2/3 s
// and keeps its pitch. Before the copy came it would have sounded a fifth higher.
TEST (Clips, AClipWithItsOwnTempoFollowsATempoChangeAndKeepsItsPitch)
{
    testsound::ScratchFolder scratch;
    const auto file = tone (scratch, "loop.wav", 1.0);
    Window w;
    w.song.tempos = { { 2.0, 150.0 } };
    ASSERT_TRUE (w.addAudioClip (file.getFullPathName(), w.currentLayer, 4.0));
    EXPECT_FALSE (w.setClipTempoAt (3.9, 100.0)) << "no clip there";
    ASSERT_TRUE (w.setClipTempoAt (4.5, 100.0));
    const auto& clip = w.clips()[0];
    EXPECT_TRUE (clip.stretch);
    EXPECT_DOUBLE_EQ (clip.sourceBpm, 100.0);
    ASSERT_TRUE (pumpUntil ([&] { return clip.stretched != nullptr; }, 10000));
    EXPECT_DOUBLE_EQ (clip.stretchedRatio, 1.5);
    EXPECT_EQ (clip.stretched->buffer.getNumSamples(), 32000);

    // Beat 4 is 1 s at 120 bpm and 0.8 s at 150 bpm in; the clip spans 100/60 beats.
    const auto played = w.play (3.0);
    EXPECT_LT (peakIn (played, 0, 86300), 1.0e-4f);
    EXPECT_NEAR (firstLoud (played, 0), 86400, 40);
    EXPECT_NEAR (sound::fftPeakFrequency (played.data() + 88000, 16384, rate), 440.0, 2.0);
    EXPECT_NEAR (sound::rms (played.data() + 88000, 28000), 0.2828, 0.02);
    EXPECT_LT (peakIn (played, 118600, 144000), 1.0e-4f);

    // Chopping by beat finds the clip the same way and slices it onto a layer of its own.
    const auto layers = w.engine.layerOrder().size();
    EXPECT_FALSE (w.chopClipAt (3.9, 1));
    EXPECT_EQ (w.engine.layerOrder().size(), layers);

    // Tempo 0 turns following off and keeps the clip's tempo: the tone plays its whole second.
    ASSERT_TRUE (w.setClipTempoAt (4.5, 0.0));
    EXPECT_FALSE (clip.stretch);
    EXPECT_DOUBLE_EQ (clip.sourceBpm, 100.0);
    const auto plain = w.play (3.0);
    EXPECT_NEAR (sound::rms (plain.data() + 120000, 12000), 0.2828, 0.02);
    EXPECT_LT (peakIn (plain, 134600, 144000), 1.0e-4f);

    ASSERT_TRUE (w.chopClipAt (4.0 - 1.0e-7, 1));
    ASSERT_EQ (w.engine.layerOrder().size(), layers + 1);
    EXPECT_EQ (w.song.notes[(size_t) w.currentLayer].size(), 8u) << "eight slices, one note each";
}

// "Put on the track" shows the arrangement and puts the sound on the edited track at the
// start position rounded down to the grid; a file that cannot be read says so by name.
TEST (Clips, PutOnTheTrackFromTheSoundsPanelLandsOnTheGridAtTheStartPosition)
{
    testsound::ScratchFolder scratch;
    const auto file = tone (scratch, "Kick.wav", 0.25);
    Window w;
    w.showPage (MainComponent::voicePage);
    w.playbackState.startBeat = 5.3;
    w.sequencer.editorHost.gridStep = 0.5;
    w.soundsPanel.onPutOnTrack (file);
    EXPECT_EQ (w.page, MainComponent::sequencerPage);
    EXPECT_TRUE (w.sequencer.arrangementShown);
    ASSERT_EQ (w.clips().size(), 1u);
    EXPECT_DOUBLE_EQ (w.clips()[0].start, 5.0);
    EXPECT_TRUE (w.alerts.isEmpty());

    const auto broken = scratch.file ("Snare.wav");
    broken.replaceWithText ("no sound here");
    w.soundsPanel.onPutOnTrack (broken);
    EXPECT_EQ (w.alerts, juce::StringArray ("Could not read it: Could not read Snare.wav"));
    EXPECT_EQ (w.clips().size(), 1u);

    // The arrangement's "Add a sound file here..." asks for the file with the window's chooser.
    ASSERT_EQ (w.fileChooser(), nullptr);
    w.sequencer.arrangeView.applyNoteMenuItem (16, 3.0, w.currentLayer);
    EXPECT_NE (w.fileChooser(), nullptr);
    w.fileChooser() = nullptr;
}

// Saving copies a clip's sound from elsewhere into "<song> audio" and points the clip
// there; the reopened project plays from that folder, even with the original gone.
TEST (Clips, ASavedProjectKeepsItsClipsSoundsBesideIt)
{
    testsound::ScratchFolder scratch;
    const auto file = tone (scratch, "elsewhere/Bass.wav", 0.5, 110.0);
    const auto project = scratch.file ("songs/Tune.sorvelin");
    ASSERT_TRUE (project.getParentDirectory().createDirectory());
    {
        Window w;
        ASSERT_TRUE (w.addAudioClip (file.getFullPathName(), w.currentLayer, 0.0));
        ASSERT_TRUE (w.writeSongFile (project));
        const auto copy = scratch.file ("songs/Tune audio/Bass.wav");
        EXPECT_TRUE (copy.existsAsFile());
        EXPECT_EQ (w.clips()[0].path, copy.getFullPathName());
        EXPECT_EQ (w.audioCache[copy.getFullPathName()], w.clips()[0].sound);
        EXPECT_FALSE (w.isSongDirty()) << "the relinked clip is what was saved";
    }
    ASSERT_TRUE (file.deleteFile());

    Window w;
    ASSERT_TRUE (w.openSongOrMedia (project));
    ASSERT_EQ (w.clips().size(), 1u);
    ASSERT_NE (w.clips()[0].sound, nullptr);
    setEffectParam (w.engine.sends[3], "spool_on", 0);
    const auto played = w.play (0.5);
    EXPECT_NEAR (sound::fftPeakFrequency (played.data() + 2000, 16384, rate), 110.0, 2.0);
}

// A sound of the user's library on a track, then removed from the library (to the trash)
// before the song was ever saved: the save writes the clip's sound into the song's audio
// folder at the file's own rate and sample size, and the reopened song plays it.
TEST (Clips, ASoundRemovedFromTheLibraryStaysInTheSongsItIsOn)
{
    ScratchHome home;
    testsound::ScratchFolder scratch;
    const auto made = scratch.file ("Tone A.wav");
    ASSERT_TRUE (testsound::writeSound (made, testsound::sines ({ 330.0, 330.0 }, 44100.0, 44100), 44100.0, 16));
    const auto project = home.file ("Songs/Tune.sorvelin");
    ASSERT_TRUE (project.getParentDirectory().createDirectory());
    {
        Window w;
        ASSERT_EQ (w.soundsPanel.addSoundFiles ({ made.getFullPathName() }, "Mine"), 1);
        ASSERT_TRUE (w.soundsPanel.selectSound ("Tone A"));
        const auto inLibrary = w.soundsPanel.selectedSound()->file;
        ASSERT_TRUE (w.addAudioClip (inLibrary.getFullPathName(), w.currentLayer, 0.0));
        ASSERT_TRUE (w.soundsPanel.removeSound (w.soundsPanel.selected));
        ASSERT_FALSE (inLibrary.exists());

        ASSERT_TRUE (w.writeSongFile (project));
        const auto kept = home.file ("Songs/Tune audio/Tone A.wav");
        EXPECT_EQ (w.clips()[0].path, kept.getFullPathName());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (kept.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        EXPECT_EQ (reader->numChannels, 1u) << "the same sound in both channels";
        EXPECT_EQ (reader->lengthInSamples, 44100);
        EXPECT_FALSE (w.isSongDirty());
    }

    Window w;
    ASSERT_TRUE (w.openSongOrMedia (project));
    ASSERT_EQ (w.clips().size(), 1u);
    ASSERT_NE (w.clips()[0].sound, nullptr) << "no longer missing";
    setEffectParam (w.engine.sends[3], "spool_on", 0);
    const auto played = w.play (0.5);
    EXPECT_NEAR (sound::fftPeakFrequency (played.data() + 2000, 16384, rate), 330.0, 3.0);
    EXPECT_GT (sound::rms (played.data() + 2000, 16384), 0.2);
}

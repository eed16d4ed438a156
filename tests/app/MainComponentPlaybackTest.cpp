// The song as the window plays it: through MainComponent's own audio callback, its
// publishing and its export, never through a side path.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "engine/playback/SongClock.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "tests/app/DeviceBlocks.h"
#include "tests/support/SoundMeasure.h"
#include "tests/support/TestSoundFiles.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <thread>

namespace
{
constexpr int blockSize = 512;
constexpr double rate = 48000.0;

// A window's main component, prepared as a device would prepare it, with send D's tape
// hiss off so that silence is exact.
struct Window
{
    MainComponent main { false };
    int track = main.currentLayer;

    Window()
    {
        main.prepareToPlay (blockSize, rate);
        setEffectParam (main.engine.sends[3], "spool_on", 0);
    }

    // numSamples of output from device blocks, the device buffer arriving silent.
    juce::AudioBuffer<float> play (int numSamples) { return playDeviceBlocks (main, numSamples, blockSize); }

    void lane (const juce::String& key, std::vector<AutomationPoint> points)
    {
        main.song.lanes[(size_t) track].push_back ({ key, std::move (points) });
    }

    double setting (const juce::String& key) { return getLayerParam (main.engine.layer (track), key); }
};
} // namespace

// Every song the window hands the player comes with the index of its notes, so the
// audio thread finds a block's notes by binary search; the export's song too.
TEST (MainComponentPlayback, EveryPublishedSongCarriesItsIndexAndTheCallbackUsesIt)
{
    Window w;
    for (int i = 0; i < 64; ++i)
        w.main.song.notes[(size_t) w.track].push_back ({ 48 + i % 24, i * 0.25, 0.2, 0.8f, false });
    w.main.publishSong();

    const auto song = w.main.playbackState.song.load();
    const auto index = w.main.playbackState.songIndex.load();
    ASSERT_NE (index, nullptr);
    EXPECT_EQ (index->song, song);
    EXPECT_EQ (index->starts[(size_t) w.track].size(), 64u);

    w.main.playbackState.playing = true;
    w.play (blockSize);
    EXPECT_EQ (w.main.playbackState.indexPlaying, index) << "the block played with the index";

    testsound::ScratchFolder scratch;
    juce::String error;
    w.main.song.bars = 1;
    ASSERT_TRUE (startExport (w.main, scratch.file ("Song.wav"), false, error)) << error;
    const auto exported = w.main.playbackState.indexPlaying;
    ASSERT_NE (exported, nullptr) << "the export played its song with an index";
    EXPECT_EQ (exported->song, w.main.playbackState.songPlaying);
    EXPECT_FALSE (exported->song->loop) << "the export's own copy of the song";
}

// Stopped at beat 8 and started again at beat 0, the first block already plays beat 0:
// its automation and the song clock both come from the new start.
TEST (MainComponentPlayback, TheFirstBlockAfterARestartPlaysTheNewStartBeat)
{
    Window w;
    w.main.song.bars = 8;
    w.main.song.notes[(size_t) w.track].push_back ({ 57, 0.0, 32.0, 0.8f, false });
    w.lane ("volume", { { 0.0, 0.0f }, { 16.0, 1.0f } });
    w.main.publishSong();

    w.main.playbackState.startBeat = 8.0;
    w.main.playbackState.playing = true;
    w.play (blockSize);
    EXPECT_NEAR (w.setting ("volume"), 0.5, 1e-3);

    w.main.playbackState.playing = false;
    w.play (blockSize);

    w.main.playbackState.startBeat = 0.0;
    w.main.playbackState.playing = true;
    w.play (blockSize);
    EXPECT_NEAR (w.setting ("volume"), 0.0, 1e-9) << "the lane's value at beat 0, not at the old playhead";
    EXPECT_EQ (songClock.playheadBeat.load(), 0.0);
    EXPECT_TRUE (songClock.playing.load());
}

// A damaged lane value plays as the end of its row's range: the layer keeps sounding
// at full volume, hard left, with the delay's feedback at its top.
TEST (MainComponentPlayback, AutomationValuesAreKeptInsideTheirRowsRange)
{
    Window w;
    w.main.song.notes[(size_t) w.track].push_back ({ 57, 0.0, 8.0, 0.8f, false });
    w.lane ("volume", { { 0.0, 1.0e30f } });
    w.lane ("pan", { { 0.0, -1.0e30f } });
    w.lane ("delay_feedback", { { 0.0, 50.0f } });
    w.main.publishSong();
    w.main.playbackState.playing = true;
    const auto out = w.play (48000);

    EXPECT_EQ (w.setting ("volume"), 1.0);
    EXPECT_EQ (w.setting ("pan"), -1.0);
    EXPECT_NEAR (getEffectParam (w.main.engine.layer (w.track).effects, "delay_feedback"), 0.95, 1e-6);
    const float* left = out.getReadPointer (0);
    EXPECT_GT (sound::rms (left + 24000, 24000), 0.05);
    EXPECT_LT (sound::peak (out.getReadPointer (1) + 24000, 24000), 1.0e-6f) << "hard left";
}

namespace
{
// Holds the engine lock on a thread of its own, as an export does, until it has held it
// for the given time; `released` is set just before it lets go.
struct LockHolder
{
    juce::SpinLock& lock;
    std::atomic<bool> holding { false }, released { false };
    std::thread thread;

    LockHolder (juce::SpinLock& l, int milliseconds) : lock (l)
    {
        thread = std::thread ([this, milliseconds]
        {
            const juce::SpinLock::ScopedLockType held (lock);
            holding = true;
            juce::Thread::sleep (milliseconds);
            released = true;
        });
        while (! holding.load())
            std::this_thread::yield();
    }
    ~LockHolder() { thread.join(); }
};
} // namespace

// A project saved with a clip of a 2 s, 440 Hz tone opens with the clip's sound: it
// plays through the callback and reaches the exported file. A clip whose file cannot
// be read stays silent.
TEST (MainComponentPlayback, ClipsOfAnOpenedProjectSoundInPlaybackAndInExport)
{
    testsound::ScratchFolder scratch;
    const auto tone = scratch.file ("tone.wav");
    ASSERT_TRUE (testsound::writeSound (tone, testsound::sines ({ 440.0, 440.0 }, rate, 96000, 0.5f), rate));
    const auto broken = scratch.file ("broken.wav");
    broken.replaceWithText ("not a sound");
    const auto project = scratch.file ("clip.sorvelin");
    {
        MainComponent writer (false);
        writer.song.bars = 1;
        AudioClip clip;
        clip.path = tone.getFullPathName();
        clip.length = 2.0;
        writer.song.audioClips[(size_t) writer.currentLayer].push_back (clip);
        clip.path = broken.getFullPathName();
        writer.song.audioClips[(size_t) writer.currentLayer].push_back (clip);
        ASSERT_TRUE (writer.writeSongFile (project));
    }

    Window w;
    ASSERT_TRUE (w.main.openSongOrMedia (project));
    w.track = w.main.currentLayer;
    const auto& clips = w.main.song.audioClips[(size_t) w.track];
    ASSERT_EQ (clips.size(), 2u);
    ASSERT_NE (clips[0].sound, nullptr);
    EXPECT_EQ (clips[1].sound, nullptr) << "an unreadable file leaves its clip without sound";
    setEffectParam (w.main.engine.sends[3], "spool_on", 0);

    // 0.5 × the layer's volume 0.8 as a sine: RMS 0.4 / √2.
    w.main.playbackState.playing = true;
    const auto played = w.play (96000);
    EXPECT_NEAR (sound::rms (played.getReadPointer (0) + 9600, 76800), 0.2828, 0.01);
    EXPECT_NEAR (sound::fftPeakFrequency (played.getReadPointer (0) + 9600, 65536, rate), 440.0, 1.0);

    juce::String error;
    const auto exported = scratch.file ("Song.wav");
    ASSERT_TRUE (startExport (w.main, exported, false, error)) << error;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (exported));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> file (2, 96000);
    reader->read (&file, 0, 96000, 0, true, true);
    EXPECT_NEAR (sound::rms (file.getReadPointer (0) + 9600, 76800), 0.2828, 0.01);

    EXPECT_EQ (w.main.audioCache.size(), 1u) << "the tone was decoded once and kept";
}

// Opening a project while the song plays stops the player, and the file replaces the
// layers only once the audio thread (here: an export) has let the engine go.
TEST (MainComponentPlayback, OpeningAProjectWhilePlayingStopsThePlayerUnderTheEngineLock)
{
    testsound::ScratchFolder scratch;
    const auto project = scratch.file ("two.sorvelin");
    {
        MainComponent writer (false);
        writer.engine.addLayer();
        ASSERT_TRUE (writer.writeSongFile (project));
    }

    Window w;
    w.main.song.notes[(size_t) w.track].push_back ({ 57, 0.0, 8.0, 0.8f, false });
    w.main.publishSong();
    w.main.playbackState.playing = true;
    w.play (blockSize);
    {
        LockHolder exporting (w.main.engineLock(), 100);
        ASSERT_TRUE (w.main.openSongOrMedia (project));
        EXPECT_TRUE (exporting.released.load()) << "the file waited for the engine";
    }
    EXPECT_FALSE (w.main.playbackState.playing.load());
    EXPECT_EQ (w.main.engine.layerOrder().size(), 2u);
}

// A device that restarts while an export renders prepares the engine only after the
// export has let it go.
TEST (MainComponentPlayback, ADeviceRestartDuringAnExportWaitsForTheEngine)
{
    Window w;
    {
        LockHolder exporting (w.main.engineLock(), 100);
        w.main.prepareToPlay (256, 44100.0);
        EXPECT_TRUE (exporting.released.load());
    }
    EXPECT_EQ (w.main.deviceSampleRate(), 44100.0);
}

// A volume lane from 0 to 1 over 16 beats, on a clip of constant level: the output rises
// smoothly, with no step between two samples larger than one sample's share of the
// ramp, where it used to step at every block edge.
TEST (MainComponentPlayback, AVolumeRampRendersWithoutSteps)
{
    Window w;
    auto level = std::make_shared<AudioData>();
    level->sampleRate = rate;
    level->buffer.setSize (2, 48000 * 10);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (level->buffer.getWritePointer (c), 0.5f, level->buffer.getNumSamples());
    AudioClip clip;
    clip.path = "/level.wav";
    clip.length = 10.0;
    clip.sound = level;
    w.main.song.audioClips[(size_t) w.track].push_back (clip);
    w.lane ("volume", { { 0.0, 0.0f }, { 16.0, 1.0f } });
    w.main.publishSong();
    w.main.playbackState.playing = true;
    const auto out = w.play (96000);

    const float* left = out.getReadPointer (0);
    const double share = 0.5 / (16.0 * 0.5 * rate);   // the ramp's rise per sample: 16 beats take 8 s
    float largestStep = 0.0f;
    for (int i = 4800; i < 90000; ++i)
        largestStep = std::max (largestStep, std::abs (left[i + 1] - left[i]));
    EXPECT_LT (largestStep, 3.0 * share);
    EXPECT_NEAR (left[90000], 0.5 * 90000.0 / (8.0 * rate), 2.0e-3) << "the lane's volume at that beat";
}

// The 17th note of a chord takes the oldest voice: that voice's note (a 440 Hz tone) now
// fades out within 2 ms, stepping no further than the tone's own steepest step, while
// the new note starts as before. The stolen note alone is the difference between the
// song with it and the song without it.
TEST (MainComponentPlayback, AStolenVoiceFadesOutInTwoMilliseconds)
{
    auto render = [] (bool withTone)
    {
        Window w;
        auto& notes = w.main.song.notes[(size_t) w.track];
        if (withTone)
            notes.push_back ({ 69, 0.0, 8.0, 0.8f, false });
        for (int i = 0; i < 15; ++i)
            notes.push_back ({ 40 + i, 0.0, 8.0, 0.05f, false });
        notes.push_back ({ 30, 1.001, 4.0, 0.05f, false });   // at 24024 samples, the tone near its peak
        w.main.publishSong();
        w.main.playbackState.playing = true;
        return w.play (30000);
    };
    const auto with = render (true);
    const auto without = render (false);
    std::vector<float> tone (30000);
    for (int i = 0; i < 30000; ++i)
        tone[(size_t) i] = with.getSample (0, i) - without.getSample (0, i);

    float ownStep = 0.0f;
    for (int i = 12000; i < 23000; ++i)
        ownStep = std::max (ownStep, std::abs (tone[(size_t) i + 1] - tone[(size_t) i]));
    ASSERT_GT (ownStep, 0.005f);
    float step = 0.0f;
    for (int i = 23000; i < 25000; ++i)
        step = std::max (step, std::abs (tone[(size_t) i + 1] - tone[(size_t) i]));
    EXPECT_LE (step, ownStep * 1.05f);
    EXPECT_LT (sound::peak (tone.data() + 24024 + 96 + 16, 4000), 1.0e-5f) << "gone 2 ms after the steal";
    EXPECT_GT (sound::rms (with.getReadPointer (0) + 26000, 4000), sound::rms (without.getReadPointer (0) + 26000, 4000) * 0.5)
        << "the new note sounds";
}

// The song as the window plays it: through MainComponent's own audio callback, its
// publishing and its export, never through a side path.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "engine/playback/SongClock.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "tests/support/SoundMeasure.h"
#include "tests/support/TestSoundFiles.h"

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
    juce::AudioBuffer<float> play (int numSamples)
    {
        juce::AudioBuffer<float> out (2, numSamples), block (2, blockSize);
        for (int at = 0; at < numSamples; at += blockSize)
        {
            const int n = std::min (blockSize, numSamples - at);
            block.clear();
            main.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, n));
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, at, block, c, 0, n);
        }
        return out;
    }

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

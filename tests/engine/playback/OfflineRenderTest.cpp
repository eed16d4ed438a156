#include "engine/playback/OfflineRender.h"
#include "engine/playback/SongClock.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Builders.h"
#include "tests/support/SoundMeasure.h"
#include <gtest/gtest.h>

namespace
{
} // namespace

// The first sound from a song: one note of A4 at beat 1 of a 120 bpm song on the
// built-in synthesiser starts on sample 24000 at 48000 Hz, sounds at 440 Hz, and dies
// away after its release.
TEST (OfflineRender, OneNoteSongStartsOnItsSampleAtItsPitch)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    setEffectParam (engine.sends[3], "spool_on", 0);   // its tape hiss would sound from the start
    Song song;
    song.notes[0] = { makeNote (69, 1.0, 1.0) };
    const auto out = renderSongOffline (engine, song, 48000.0, 48000 * 3, 512);

    const float* l = out.getReadPointer (0);
    EXPECT_LT (sound::peak (l, 24000), 1.0e-6f);
    int onset = -1;
    for (int i = 0; i < out.getNumSamples() && onset < 0; ++i)
        if (std::abs (l[i]) > 1.0e-4f)
            onset = i;
    EXPECT_GE (onset, 24000);
    EXPECT_LE (onset, 24000 + 48);
    EXPECT_NEAR (sound::fftPeakFrequency (l + 26000, 16384, 48000.0), 440.0, 1.0);
    EXPECT_GT (sound::rms (l + 26000, 16384), 0.05);
    EXPECT_LT (sound::peak (l + 48000 + 24000, 48000), 1.0e-4f);   // 0.5 s after the note-off
    EXPECT_FALSE (engine.layer (0).muted.load());
    EXPECT_NEAR (songClock.tempo.load(), 120.0, 1e-9);
}

// A key struck again while it sounds (an organ note from beat 0 to 2, struck again at
// beat 1 for two beats) sounds the later note for its whole length, at the level of that
// note played alone.
TEST (OfflineRender, AKeyStruckAgainSoundsTheLaterNoteForItsWholeLength)
{
    auto render = [] (std::vector<Note> notes)
    {
        KeyFrequencyTable keys;
        SoundEngine engine (keys);
        setEffectParam (engine.sends[3], "spool_on", 0);
        auto& organ = engine.layer (0);
        for (auto [key, value] : { std::pair { "attack", 0.01 }, { "decay", 0.1 }, { "sustain", 0.9 }, { "release", 0.08 } })
            setLayerParam (organ, key, value);
        Song song;
        song.notes[0] = std::move (notes);
        return renderSongOffline (engine, song, 48000.0, 48000 * 2, 512);
    };
    const auto both = render ({ makeNote (60, 0.0, 2.0), makeNote (60, 1.0, 2.0) });
    const auto alone = render ({ makeNote (60, 1.0, 2.0) });

    // 20 ms windows over the later note, from the end of its attack to just before its end.
    const int window = 960;
    for (int start = 24000 + 2400; start + window <= 72000 - 480; start += window)
    {
        SCOPED_TRACE (start);
        const double level = sound::rms (both.getReadPointer (0) + start, window);
        const double reference = sound::rms (alone.getReadPointer (0) + start, window);
        ASSERT_GT (reference, 0.01);
        EXPECT_NEAR (sound::gainToDb (level / reference), 0.0, 0.5);
    }
    EXPECT_LT (sound::peak (both.getReadPointer (0) + 72000 + 12000, 12000), 1.0e-4f) << "and it ends with it";
}

// Automation lanes set their layer's settings at the beat of each block while the song
// plays: a volume lane from 0 at beat 0 to 1 at beat 4 fades a held note in.
TEST (OfflineRender, AutomationLanesMoveLayerSettingsAsTheSongPlays)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    setEffectParam (engine.sends[3], "spool_on", 0);
    Song song;
    song.notes[0] = { makeNote (57, 0.0, 8.0) };
    AutomationLane lane;
    lane.param = "volume";
    lane.points = { { 0.0, 0.0f }, { 4.0, 1.0f } };
    song.lanes[0].push_back (lane);
    const auto out = renderSongOffline (engine, song, 48000.0, 48000 * 2, 256);

    const float* l = out.getReadPointer (0);
    const double early = sound::rms (l + 4800, 4800);     // around beat 0.3
    const double late = sound::rms (l + 84000, 4800);     // around beat 3.6
    EXPECT_GT (late, early * 5.0);
    EXPECT_NEAR (getLayerParam (engine.layer (0), "volume"), 1.0, 0.01);
}

// The audio path allocates nothing over 100,000 blocks of a busy song: two layers
// with every effect on, every bus effect on, all sends and groups in use, notes,
// slides, loop wraps, tempo changes, an audio clip and an automation lane.
TEST (OfflineRender, BusySongAllocatesNothing)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    engine.addLayer();
    for (int i = 0; i < 2; ++i)
    {
        auto& l = engine.layer (i);
        switchEveryEffectOn (l.effects);
        setLayerParam (l, "unison", 3);
        setLayerParam (l, "filter", 1);
        setLayerParam (l, "filterenv", 2);
        setLayerParam (l, "senda", 0.3);
        setLayerParam (l, "sendb", 0.3);
        setLayerParam (l, "sendc", 0.3);
        setLayerParam (l, "sendd", 0.3);
        setLayerParam (l, "output", i + 1);
        setLayerParam (l, "source", i == 1 ? 2 : 0);
    }
    setLayerParam (engine.layer (1), "comp_sidechain", 1);
    for (auto& p : engine.sends)
        switchEveryEffectOn (p);
    for (auto& p : engine.groups)
        switchEveryEffectOn (p);
    switchEveryEffectOn (engine.masterEffects);

    Song song;
    song.bars = 4;
    song.loop = true;
    song.loopStart = 1.0;
    song.loopEnd = 7.0;
    song.tempos = { { 2.0, 97.0 }, { 4.5, 183.0 }, { 6.0, 121.0 } };
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 120; ++i)
        {
            Note n = makeNote (36 + (i * 5 + t * 3) % 48, i * 0.0625, 0.05 + (i % 4) * 0.4, 0.4f + (i % 5) * 0.1f);
            n.slide = i % 17 == 5;
            song.notes[(size_t) t].push_back (n);
        }
    AudioClip clip;
    clip.start = 1.5;
    clip.length = 2.0;
    clip.fadeIn = 0.1f;
    clip.fadeOut = 0.2f;
    auto sound = std::make_shared<AudioData>();
    sound->buffer.setSize (2, 96000);
    for (int i = 0; i < 96000; ++i)
        sound->buffer.setSample (0, i, std::sin (i * 0.05f) * 0.3f), sound->buffer.setSample (1, i, 0.1f);
    clip.sound = sound;
    song.audioClips[1].push_back (clip);
    AutomationLane lane;
    lane.param = "cutoff";
    lane.points = { { 0.0, 300.0f }, { 3.0, 6000.0f }, { 6.0, 800.0f } };
    song.lanes[0].push_back (lane);

    OfflineRenderer renderer (engine, 48000.0, 32);
    renderer.play (song);
    renderer.player.metronome = true;
    juce::AudioBuffer<float> out (2, 32);
    for (int b = 0; b < 200; ++b)   // first blocks: lazily made state settles
        renderer.renderBlock (out, 0, 32);

    float loudest = 0.0f;
    {
        AllocationCounter counter;
        for (int b = 0; b < 100000; ++b)
        {
            renderer.renderBlock (out, 0, 32);
            loudest = std::max (loudest, out.getMagnitude (0, 32));
        }
        EXPECT_EQ (counter.count(), 0u);
    }
    EXPECT_TRUE (renderer.player.playing.load());
    EXPECT_GT (loudest, 0.01f);
    EXPECT_LE (loudest, 1.3f);   // soft clip, plus the metronome that bypasses it
}

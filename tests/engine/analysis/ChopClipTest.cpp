/*
 * Chops audio clips into sampled tracks through a host that holds a song and a real engine.
 * chopClipToTrack finds slice starts in the clip's sound, adds a layer that carries the slices,
 * writes one note per slice to the track with that layer's slot number, and takes the clip away.
 * The host keeps what it is told, so the tests can compare undo steps, warnings and the reported
 * slot with the song and engine afterwards. The rules for slice starts and layer names are also
 * checked alone.
 */
#include "engine/analysis/ChopClip.h"
#include "engine/mix/Layer.h"
#include "engine/SoundEngine.h"
#include "model/AudioData.h"
#include "model/KeyFrequencyTable.h"
#include "model/LayerParamKeys.h"
#include "model/TempoMap.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
struct ChopRig : ChopHost
{
    // Declared before the engine because members are initialised in this order and the engine is
    // built from the table.
    KeyFrequencyTable keys;
    std::unique_ptr<SoundEngine> engine = std::make_unique<SoundEngine> (keys);
    Song song;
    bool interactive = true;
    juce::StringArray warnings;
    std::vector<Song> undo;
    int chopped = -1;

    Song& editedSong() override { return song; }
    SoundEngine& soundEngine() override { return *engine; }
    const KeyFrequencyTable& keyFrequencies() override { return keys; }
    bool isInteractive() const override { return interactive; }
    void showWarning (const juce::String& title, const juce::String& text) override { warnings.add (title + ": " + text); }
    // Stores a whole copy, so a test can see whether the step was taken before or after the clip
    // left the song.
    void pushSongUndo() override { undo.push_back (song); }
    void choppedOntoLayer (int slot) override { chopped = slot; }

    // A clip on track 0 of `seconds` of sound with a click burst at each hit time.
    AudioClip& addClip (double rate, double seconds, std::vector<double> hits, const juce::String& path = "/loops/Break.wav")
    {
        auto data = std::make_shared<AudioData>();
        data->sampleRate = rate;
        data->buffer.setSize (2, (int) (rate * seconds));
        data->buffer.clear();
        juce::Random random (3);
        for (double t : hits)
            for (int i = (int) (t * rate), k = 0; i < data->buffer.getNumSamples() && k < (int) (rate * 0.04); ++i, ++k)
            {
                // Each burst lasts up to 40 ms and fades with a 10 ms time constant, so its
                // envelope ends near 0.8 * e^-4, about 0.015.
                const float v = 0.8f * (random.nextFloat() * 2 - 1) * std::exp (-k / (float) (rate * 0.01));
                data->buffer.setSample (0, i, v);
                data->buffer.setSample (1, i, v * 0.5f);
            }
        AudioClip clip;
        clip.path = path;
        clip.length = seconds;
        clip.sound = data;
        song.audioClips[0].push_back (clip);
        return song.audioClips[0].back();
    }
};
} // namespace

TEST (ChopClip, EightEqualSlicesBecomeANewSampledTrackPlayingTheClipAsNotes)
{
    ChopRig rig;
    // Slot 0 is the clip's track; finding 0.37 on the new layer shows that the volume is carried
    // over.
    setLayerParam (rig.engine->layer (0), "volume", 0.37);
    auto& clip = rig.addClip (44100.0, 1.0, { 0.1 });
    clip.start = 2.0;
    clip.gain = 0.5f;

    ASSERT_TRUE (chopClipToTrack (rig, 0, 0, chopIntoEight));
    const int slot = rig.chopped;
    ASSERT_EQ (slot, 1);
    EXPECT_TRUE (rig.song.audioClips[0].empty()) << "the chopped clip leaves its track";
    ASSERT_EQ (rig.undo.size(), 1u);
    EXPECT_EQ (rig.undo[0].audioClips[0].size(), 1u) << "the undo step holds the song with the clip";

    auto& layer = rig.engine->layer (slot);
    EXPECT_EQ (layer.name, "Break slices");
    EXPECT_EQ (getLayerParam (layer, "source"), 1.0);
    EXPECT_NEAR (getLayerParam (layer, "volume"), 0.37, 1e-6);
    EXPECT_NEAR (getLayerParam (layer, "release"), 0.03, 1e-6);

    const auto sample = layer.sample.load();
    ASSERT_NE (sample, nullptr);
    // Starts are k * 44100 / 8 rounded down: 5512.5 becomes 5512, so slice lengths differ by at
    // most one sample.
    EXPECT_EQ (sample->slices, (std::vector<int32_t> { 0, 5512, 11025, 16537, 22050, 27562, 33075, 38587 }));
    EXPECT_EQ (sample->buffer.getNumSamples(), 44100);
    EXPECT_DOUBLE_EQ (sample->rootHz, rig.keys.getFrequency (48));
    // The mean of the two channels with the clip's gain, raised five times.
    const int i = (int) (0.1 * 44100) + 10;
    EXPECT_NEAR (sample->buffer.getSample (0, i), (0.75f * clip.sound->buffer.getSample (0, i)) * 0.5f * 5.0f, 1e-6f);

    const auto& notes = rig.song.notes[(size_t) slot];
    ASSERT_EQ (notes.size(), 8u);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ (notes[(size_t) k].pitch, 48 + k);
        // The integer division rounds as the slice starts do, and each end uses the next start:
        // note 1 runs from sample 5512 to 11025.
        EXPECT_NEAR (notes[(size_t) k].start, 2.0 + beatAtSeconds (rig.song, (double) (k * 44100 / 8) / 44100.0), 1e-9);
        EXPECT_NEAR (notes[(size_t) k].start + notes[(size_t) k].length,
                     2.0 + beatAtSeconds (rig.song, (double) ((k + 1) * 44100 / 8) / 44100.0), 1e-9);
        EXPECT_EQ (notes[(size_t) k].velocity, 1.0f);
    }
    EXPECT_NEAR (notes.back().start + notes.back().length, 4.0, 1e-9) << "the last note ends where the clip ends";
}

TEST (ChopClip, HitsBecomeSlicesPlacedInTheSongTempoOrTheClipsOwn)
{
    for (bool ownTempo : { false, true })
    {
        SCOPED_TRACE (ownTempo);
        ChopRig rig;
        rig.song.bpm = 90.0;
        rig.song.tempos.push_back ({ 6.0, 150.0 });
        auto& clip = rig.addClip (48000.0, 2.0, { 0.3, 0.9, 1.5 });
        clip.start = 4.0;
        clip.offset = 0.2; // the chopped part starts 0.2 s into the file
        clip.length = 1.6;
        if (ownTempo)
        {
            clip.stretch = true;
            clip.sourceBpm = 100.0;
        }

        ASSERT_TRUE (chopClipToTrack (rig, 0, 0, chopAtHits));
        const auto& notes = rig.song.notes[(size_t) rig.chopped];
        ASSERT_EQ (notes.size(), 4u);

        // The file's hits less the offset of 0.2 s, after a first slice at the start of the part:
        // three hits make four notes.
        const double hits[] = { 0.0, 0.1, 0.7, 1.3 }; // seconds into the part
        for (int k = 0; k < 4; ++k)
        {
            // The clip's own tempo gives a fixed 100 / 60 beats a second, so 0.7 s lands at beat
            // 5.1667; the song's tempo changes, so that case adds the hit in seconds and converts
            // back to beats.
            const double expected = ownTempo ? 4.0 + hits[k] * 100.0 / 60.0
                                             : beatAtSeconds (rig.song, secondsAtBeat (rig.song, 4.0) + hits[k]);
            // A slice starts up to two 5 ms frames before its hit.
            const double tolerance = ownTempo ? 0.011 * 100.0 / 60.0 : 0.011 * 150.0 / 60.0;
            // Centring the check half a tolerance early accepts starts from one tolerance before
            // the hit up to the hit itself, but none after it.
            EXPECT_NEAR (notes[(size_t) k].start, expected - tolerance / 2, tolerance / 2 + 1e-9) << k;
        }
    }
}

TEST (ChopClip, RefusalsChangeNothing)
{
    ChopRig rig;
    // Clip 0 is refused only further down, for want of room; clip 1 is too short at 0.04 s and
    // clip 2 has no sound.
    rig.addClip (48000.0, 1.0, {});
    rig.addClip (48000.0, 1.0, {}).length = 0.04;
    rig.addClip (48000.0, 1.0, {}).sound = nullptr;
    const auto before = rig.song.audioClips[0].size();

    struct Case
    {
        int track, clip;
    };
    for (auto c : { Case { -1, 0 }, Case { 16, 0 }, Case { 0, -1 }, Case { 0, 3 }, Case { 1, 0 }, Case { 0, 1 }, Case { 0, 2 } })
        EXPECT_FALSE (chopClipToTrack (rig, c.track, c.clip, chopIntoSixteen)) << c.track << "/" << c.clip;

    EXPECT_EQ (rig.song.audioClips[0].size(), before);
    EXPECT_TRUE (rig.undo.empty());
    EXPECT_EQ (rig.engine->layerOrder().size(), 1u);
    // Wrong numbers and unusable clips are refused without a warning; a full engine does warn.
    EXPECT_TRUE (rig.warnings.isEmpty());

    while (rig.engine->addLayer() >= 0) {}
    for (bool interactive : { false, true })
    {
        rig.interactive = interactive;
        EXPECT_FALSE (chopClipToTrack (rig, 0, 0, chopIntoEight));
    }
    ASSERT_EQ (rig.warnings.size(), 1) << "the box only in the window";
    EXPECT_EQ (rig.warnings[0], "No room: There are 16 tracks already: remove one to chop this clip onto a track of its own.");
    EXPECT_EQ (rig.song.audioClips[0].size(), before);
}

TEST (ChopClip, LayerNamesComeFromTheFileNameCutTo24Characters)
{
    // Both kinds of slash end a folder name, and only the last extension goes.
    EXPECT_EQ (chopLayerName ("C:\\Loops\\my.drum.loop.wav"), "my.drum.loop slices");
    EXPECT_EQ (chopLayerName ("/home/me/Loops/abcdefghijklmnopqrstuvwxyz1234.flac"), "abcdefghijklmnopqrstuvwx slices");
    // The dot here belongs to a folder, so it starts no extension.
    EXPECT_EQ (chopLayerName ("/home/me.d/take"), "take slices");
}

TEST (ChopClip, SixteenSlicesOrAtMost64Hits)
{
    std::vector<float> material (16000, 0.0f);
    // Equal slices ignore the content, so silence works: 16000 / 16 puts slice 15 at 15000.
    const auto sixteen = chopSliceStarts (material, 16000.0, chopIntoSixteen);
    ASSERT_EQ (sixteen.size(), 16u);
    EXPECT_EQ (sixteen[15], 15000);

    // A click every 80 ms for 8 s gives 100 hits: only the first 64 slices are kept.
    std::vector<float> clicks (8 * 48000, 0.0f);
    for (size_t i = 48000 / 10; i + 200 < clicks.size(); i += 3840)
        for (size_t k = 0; k < 200; ++k)
            clicks[i + k] = 0.8f;
    EXPECT_EQ (chopSliceStarts (clicks, 48000.0, chopAtHits).size(), 64u);
}

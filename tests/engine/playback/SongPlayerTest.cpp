#include "engine/playback/SongPlayer.h"
#include "model/AudioData.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SoundMeasure.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct Event
{
    int track;
    long sample;   // from the start of the run
    int status, key, value;
    bool operator== (const Event&) const = default;
};

std::ostream& operator<< (std::ostream& os, const Event& e)
{
    return os << "{track " << e.track << ", sample " << e.sample << ", status " << std::hex << e.status << std::dec
              << ", key " << e.key << ", value " << e.value << "}";
}

Note note (int pitch, double start, double length, float velocity = 0.8f, bool slide = false)
{
    Note n;
    n.pitch = pitch;
    n.start = start;
    n.length = length;
    n.velocity = velocity;
    n.slide = slide;
    return n;
}

// Plays a song block by block and collects every MIDI event with its sample in the run.
struct PlayerRun
{
    SongPlayer player;
    std::array<juce::MidiBuffer, 16> tracks;
    std::vector<Event> events;
    long samples = 0;

    // An indexed song is published with the index of its notes; the other is scanned.
    explicit PlayerRun (Song song, bool indexed = true)
    {
        for (auto& t : tracks)
            t.ensureSize (12296);
        if (indexed)
            publishPlaybackSong (player, std::move (song));
        else
            player.song.publish (std::make_shared<Song> (std::move (song)));
        player.playing = true;
    }

    void play (int blocks, int blockSize, double rate, const juce::MidiBuffer& live = {})
    {
        for (int b = 0; b < blocks; ++b)
        {
            renderSongBlock (player, live, tracks.data(), blockSize, rate);
            for (int t = 0; t < 16; ++t)
                for (const auto m : tracks[(size_t) t])
                    events.push_back ({ t, samples + m.samplePosition, m.data[0], m.data[1], m.data[2] });
            samples += blockSize;
        }
    }

    std::vector<Event> eventsOf (int key) const
    {
        std::vector<Event> out;
        for (const auto& e : events)
            if (e.key == key)
                out.push_back (e);
        return out;
    }
};
} // namespace

// At 120 bpm and 48000 Hz a beat lasts 24000 samples: notes start and stop on the sample
// of their beat, with the velocity byte rounded to nearest (63.5 to even: 64).
TEST (SongPlayer, NotesStartAndStopOnTheSampleOfTheirBeat)
{
  for (const bool indexed : { true, false })
  {
    SCOPED_TRACE (indexed ? "indexed" : "scanned");
    Song song;
    song.notes[0] = { note (62, 1.5, 0.25, 0.5f), note (60, 0.0, 1.0, 1.0f) };
    song.notes[3] = { note (64, 2.75, 1.0, 0.0f) };
    PlayerRun run (song, indexed);
    run.play (220, 441, 48000.0);

    const std::vector<Event> expected = {
        { 0, 0, 0x90, 60, 127 },      { 0, 24000, 0x80, 60, 0 }, { 0, 36000, 0x90, 62, 64 },
        { 0, 42000, 0x80, 62, 0 },    { 3, 66000, 0x90, 64, 0 }, { 3, 90000, 0x80, 64, 0 },
    };
    std::vector<Event> got = run.events;
    std::sort (got.begin(), got.end(), [] (const Event& a, const Event& b) { return a.sample < b.sample; });
    EXPECT_EQ (got, expected);
    EXPECT_NEAR (run.player.playhead.load(), 220 * 441 / 24000.0, 1e-9);
  }
}

// A key struck again while it sounds belongs to the later note: the earlier note's end
// sends nothing, and the later note's end the key's one note-off, whether the notes fall
// into separate blocks or into one segment, and when the later note ends first.
TEST (SongPlayer, AKeyStruckAgainIsSwitchedOffOnlyByTheLaterNote)
{
  for (const bool indexed : { true, false })
  {
    SCOPED_TRACE (indexed ? "indexed" : "scanned");
    Song song;
    song.notes[0] = { note (60, 1.0, 2.0), note (60, 0.0, 2.0),       // listed out of order
                      note (64, 4.0, 0.5), note (64, 4.25, 0.5),      // in one segment below
                      note (67, 6.0, 2.0), note (67, 6.5, 0.5),       // the later note ends first
                      note (69, 8.0, 1.0), note (69, 9.0, 1.0) };     // back to back: both end
    struct Case
    {
        int key, blockSize;
        std::vector<long> ons, offs;
    };
    const Case cases[] = { { 60, 441, { 0, 24000 }, { 72000 } },
                           { 64, 48000, { 96000, 102000 }, { 114000 } },
                           { 67, 441, { 144000, 156000 }, { 168000 } },
                           { 69, 441, { 192000, 216000 }, { 216000, 240000 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        PlayerRun run (song, indexed);
        run.play ((int) (250000 / c.blockSize) + 1, c.blockSize, 48000.0);
        std::vector<long> ons, offs;
        for (const auto& e : run.eventsOf (c.key))
            (e.status == 0x90 ? ons : offs).push_back (e.sample);
        EXPECT_EQ (ons, c.ons);
        EXPECT_EQ (offs, c.offs);
    }
  }
}

// A tempo point inside a block splits it into two segments; the note at the tempo point
// is sent once, at the boundary sample, and the beat after it is timed at the new tempo.
TEST (SongPlayer, TempoPointMidBlockSendsItsNoteOnceAtTheBoundary)
{
    Song song;
    song.tempos = { { 1.0, 60.0 } };
    song.notes[2] = { note (70, 1.0, 0.5), note (71, 2.0, 0.5) };
    PlayerRun run (song);

    run.play (1, 32000, 48000.0);
    EXPECT_EQ (run.player.segmentCount, 2);
    EXPECT_EQ (run.player.segments[1].offset, 24000);
    run.play (4, 32000, 48000.0);

    const auto on70 = run.eventsOf (70);
    ASSERT_EQ (on70.size(), 2u);
    EXPECT_EQ (on70[0], (Event { 2, 24000, 0x90, 70, 102 }));
    EXPECT_EQ (on70[1].sample, 24000 + 24000);   // half a beat at 60 bpm
    const auto on71 = run.eventsOf (71);
    ASSERT_EQ (on71.size(), 2u);
    EXPECT_EQ (on71[0].sample, 24000 + 48000);
    EXPECT_NEAR (run.player.tempoNow.load(), 60.0, 1e-12);
}

// Loop 4..8: a note held across the loop end is switched off on the last sample before
// beat 8; the block goes on from beat 4 with the overshoot, where the note at exactly
// beat 4 plays again.
TEST (SongPlayer, LoopWrapSendsNoteOffsOnItsLastSampleAndReplaysTheLoopStart)
{
  for (const bool indexed : { true, false })
  {
    SCOPED_TRACE (indexed ? "indexed" : "scanned");
    Song song;
    song.loop = true;
    song.loopStart = 4.0;
    song.loopEnd = 8.0;
    song.notes[5] = { note (48, 4.0, 1.0), note (50, 7.5, 2.0) };
    PlayerRun run (song, indexed);
    run.play (700, 441, 48000.0);   // 308700 samples: two wraps, at 192000 and 288000

    EXPECT_EQ (run.eventsOf (48), (std::vector<Event> { { 5, 96000, 0x90, 48, 102 }, { 5, 120000, 0x80, 48, 0 },
                                                        { 5, 192000, 0x90, 48, 102 }, { 5, 216000, 0x80, 48, 0 },
                                                        { 5, 288000, 0x90, 48, 102 } }));
    EXPECT_EQ (run.eventsOf (50), (std::vector<Event> { { 5, 180000, 0x90, 50, 102 }, { 5, 191999, 0x80, 50, 0 },
                                                        { 5, 276000, 0x90, 50, 102 }, { 5, 287999, 0x80, 50, 0 } }));
    EXPECT_TRUE (run.player.playing.load());
  }
}

// An index made for another song is never used with this one: the notes are found by
// scanning instead.
TEST (SongPlayer, IndexOfAnotherSongIsIgnored)
{
    Song other;
    other.notes[0] = { note (30, 0.0, 4.0) };
    Song song;
    song.notes[0] = { note (60, 0.5, 0.5), note (61, 0.0, 0.25) };
    PlayerRun run (song, false);
    run.player.songIndex.publish (makePlaybackIndex (std::make_shared<const Song> (other)));
    run.play (10, 4800, 48000.0);
    EXPECT_EQ (run.eventsOf (60), (std::vector<Event> { { 0, 12000, 0x90, 60, 102 }, { 0, 24000, 0x80, 60, 0 } }));
    EXPECT_EQ (run.eventsOf (61).size(), 2u);
    EXPECT_TRUE (run.eventsOf (30).empty());
}

// Without an active loop (off, or end within 1e-6 of the start) the song end stops the
// run and leaves the playhead there; recording wraps to beat 0 instead.
TEST (SongPlayer, SongEndStopsPlaybackUnlessRecording)
{
    for (const bool recording : { false, true })
    {
        Song song;
        song.bars = 1;
        song.loop = true;
        song.loopStart = 2.0;
        song.loopEnd = 2.0 + 1e-7;
        song.notes[0] = { note (60, 0.0, 0.5), note (61, 3.5, 1.0) };
        PlayerRun run (song);
        run.player.recording = recording;
        run.play (250, 480, 48000.0);   // 120000 samples, 5 beats

        SCOPED_TRACE (recording ? "recording" : "playing");
        const auto held = run.eventsOf (61);
        ASSERT_GE (held.size(), 2u);
        EXPECT_EQ (held[1], (Event { 0, 95999, 0x80, 61, 0 }));
        EXPECT_EQ (run.player.playing.load(), recording);
        if (recording)
        {
            EXPECT_EQ (run.eventsOf (60).size(), 4u);   // played again from beat 0
            EXPECT_NEAR (run.player.playhead.load(), 1.0, 1e-9);
        }
        else
        {
            EXPECT_EQ (run.eventsOf (60).size(), 2u);
            EXPECT_NEAR (run.player.playhead.load(), 4.0, 1e-9);
        }
    }
}

// A loop shorter than one sample at its tempo and rate cannot come round once per sample:
// it is played through like a loop of no length, its notes struck once. From one sample
// long it loops, holding the playhead and striking its notes on every pass.
TEST (SongPlayer, ALoopShorterThanOneSampleIsPlayedThrough)
{
    struct Case
    {
        double bpm, rate, loopBeats;
        bool loops;
        const char* what;
    };
    const Case cases[] = {
        { 120.0, 48000.0, 2.0e-6, false, "a twentieth of a sample" },
        { 120.0, 48000.0, 0.999 / 24000.0, false, "just under a sample" },
        { 120.0, 48000.0, 1.0 / 24000.0, true, "one sample" },
        { 120.0, 48000.0, 3.0e-5, false, "0.72 samples" },
        { 60.0, 48000.0, 3.0e-5, true, "1.44 samples at a slower tempo" },
        { 120.0, 96000.0, 3.0e-5, true, "1.44 samples at a higher rate" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Song song;
        song.bpm = c.bpm;
        song.loop = true;
        song.loopStart = 2.0;
        song.loopEnd = 2.0 + c.loopBeats;
        song.notes[0] = { note (60, 2.0, 0.5), note (62, 3.0, 0.25) };
        PlayerRun run (song);
        constexpr int block = 480;
        const int blocks = (int) std::ceil (3.2 * 60.0 / c.bpm * c.rate / block);   // to beat 3.2
        run.play (blocks, block, c.rate);

        const double playhead = run.player.playhead.load();
        if (c.loops)
        {
            EXPECT_GE (playhead, song.loopStart - 1e-9);
            EXPECT_LE (playhead, song.loopEnd + 1e-9);
            EXPECT_GT (run.eventsOf (60).size(), 100u);
            EXPECT_TRUE (run.eventsOf (62).empty());
        }
        else
        {
            EXPECT_GT (playhead, 3.1);
            const auto struck = run.eventsOf (60);
            ASSERT_EQ (struck.size(), 2u);
            EXPECT_EQ (struck[0], (Event { 0, std::lround (2.0 * 60.0 / c.bpm * c.rate), 0x90, 60, 102 }));
            EXPECT_EQ (struck[1].status, 0x80);
            EXPECT_EQ (run.eventsOf (62).size(), 1u);
        }
        EXPECT_TRUE (run.player.playing.load());
    }
}

// Slides go out on channel 15 with a glide byte of their length at the base tempo
// (2 s per 127), never with a note-off.
TEST (SongPlayer, SlidesGoOutOnChannel15WithTheirGlideTime)
{
    struct Case { double length; int glide; };
    const Case cases[] = { { 0.5, 16 }, { 10.0, 127 }, { 0.01, 1 }, { 2.0, 64 } };
    Song song;
    song.bars = 8;
    for (int i = 0; i < 4; ++i)
        song.notes[(size_t) i] = { note (40 + i, 1.0 + i, cases[i].length, 0.3f, true) };
    PlayerRun run (song);
    run.play (150, 1000, 48000.0);

    for (int i = 0; i < 4; ++i)
    {
        const auto events = run.eventsOf (40 + i);
        ASSERT_EQ (events.size(), 1u) << "slide " << i;
        EXPECT_EQ (events[0], (Event { i, (long) (24000 * (1 + i)), 0x9e, 40 + i, cases[i].glide }));
    }
}

// While recording, live notes are queued with their song beat (wrapped into the loop);
// notes on channel 16 are never queued.
TEST (SongPlayer, RecordingQueuesLiveNotesAtTheirBeat)
{
    Song song;
    song.loop = true;
    song.loopStart = 0.0;
    song.loopEnd = 4.0;
    PlayerRun run (song);
    run.player.recording = true;
    run.player.recordTrack = 6;
    run.player.startBeat = 3.9;

    juce::MidiBuffer live;
    live.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 100);
    live.addEvent (juce::MidiMessage::noteOn (16, 61, (juce::uint8) 100), 200);
    live.addEvent (juce::MidiMessage::noteOff (3, 62), 400);
    run.play (1, 512, 4000.0, live);   // 0.0005 beat per sample

    RecordedMidiEvent got[8];
    ASSERT_EQ (readRecordedEvents (run.player, got, 8), 2);
    EXPECT_EQ (got[0].note, 60);
    EXPECT_TRUE (got[0].noteOn);
    EXPECT_FLOAT_EQ (got[0].velocity, 1.0f);
    EXPECT_NEAR (got[0].beat, 3.95, 1e-9);
    EXPECT_EQ (got[0].track, 6);
    EXPECT_EQ (got[1].note, 62);
    EXPECT_FALSE (got[1].noteOn);
    EXPECT_NEAR (got[1].beat, 0.1, 1e-9);
    EXPECT_EQ (readRecordedEvents (run.player, got, 8), 0);
}

// Stopping sends the pending note-offs at the start of the next block.
TEST (SongPlayer, StoppingSwitchesSoundingNotesOff)
{
    Song song;
    song.notes[9] = { note (36, 0.0, 8.0) };
    PlayerRun run (song);
    run.play (3, 256, 48000.0);
    run.player.playing = false;
    run.play (2, 256, 48000.0);
    EXPECT_EQ (run.eventsOf (36), (std::vector<Event> { { 9, 0, 0x90, 36, 102 }, { 9, 768, 0x80, 36, 0 } }));
}

// Clicks last 30 ms (1323 samples at 44100 Hz); the first beat of a bar sounds at 1600 Hz,
// the others at 1000 Hz.
TEST (SongPlayer, MetronomeClicksOnBeatsWithAHigherBarClick)
{
    Song song;
    PlayerRun run (song);
    run.player.metronome = true;
    const double rate = 44100.0;
    juce::AudioBuffer<float> out (2, 44100);
    out.clear();
    for (int start = 0; start < 44100; start += 441)
    {
        juce::MidiBuffer live;
        renderSongBlock (run.player, live, run.tracks.data(), 441, rate);
        renderMetronome (run.player, out, start, 441, rate);
    }
    const float* l = out.getReadPointer (0);
    int lastLoud = 0;
    for (int i = 0; i < 22050; ++i)
        if (l[i] != 0.0f)
            lastLoud = i;
    EXPECT_EQ (lastLoud, 1322);
    EXPECT_NEAR (sound::zeroCrossingFrequency (l, 1300, rate), 1600.0, 15.0);
    EXPECT_NEAR (sound::zeroCrossingFrequency (l + 22050, 1300, rate), 1000.0, 15.0);
    EXPECT_EQ (out.getSample (1, 22060), l[22060]);
}

namespace
{
std::shared_ptr<AudioData> constantSound (float value, int length, double rate)
{
    auto data = std::make_shared<AudioData>();
    data->buffer.setSize (2, length);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (data->buffer.getWritePointer (c), value, length);
    data->sampleRate = rate;
    return data;
}

std::shared_ptr<AudioData> sineSound (double hz, int length, double rate)
{
    auto data = std::make_shared<AudioData>();
    const auto s = sound::sine (hz, rate, (size_t) length, 0.5f);
    data->buffer.setSize (2, length);
    for (int c = 0; c < 2; ++c)
        data->buffer.copyFrom (c, 0, s.data(), length);
    data->sampleRate = rate;
    return data;
}

// Renders a track's clips for a run of blocks into one long stereo buffer.
std::vector<float> renderClips (PlayerRun& run, int track, int blocks, int blockSize, double rate)
{
    std::vector<float> left ((size_t) (blocks * blockSize)), right (left.size());
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer live;
        renderSongBlock (run.player, live, run.tracks.data(), blockSize, rate);
        renderAudioClips (run.player, track, left.data() + b * blockSize, right.data() + b * blockSize, 0, blockSize);
    }
    return left;
}
} // namespace

// A clip starts on its fractional sample and fades in over 2 ms from there.
TEST (SongPlayer, AudioClipStartsOnItsFractionalSampleWithARamp)
{
    Song song;
    song.bpm = 110.0;
    AudioClip clip;
    clip.start = 2.3;   // 60218.18 samples at 110 bpm and 48000 Hz
    clip.length = 1.0;
    clip.gain = 0.5f;
    clip.sound = constantSound (1.0f, 96000, 48000.0);
    song.audioClips[4].push_back (clip);
    PlayerRun run (song);
    const auto left = renderClips (run, 4, 230, 512, 48000.0);

    const double w = 2.3 * 60.0 / 110.0 * 48000.0;
    EXPECT_EQ (left[60218], 0.0f);
    EXPECT_NEAR (left[60219], (60219.0 - w) / 96.0 * 0.5, 1e-5);
    EXPECT_NEAR (left[60260], (60260.0 - w) / 96.0 * 0.5, 1e-5);
    EXPECT_NEAR (left[60400], 0.5, 1e-6);
    // It ends one second later with the same ramp.
    EXPECT_NEAR (left[(size_t) (w + 48000.0 - 200.0)], 0.5, 1e-6);
    EXPECT_EQ (left[(size_t) (w + 48000.0 + 2.0)], 0.0f);
}

// A tempo-following clip whose stretched copy was made for another ratio plays its
// loaded sound faster: source 100 bpm in a song at 110 bpm plays 1.1 times as fast.
TEST (SongPlayer, TempoFollowingClipWithoutAMatchingCopyPlaysFaster)
{
    Song song;
    song.bpm = 110.0;
    AudioClip clip;
    clip.start = 0.0;
    clip.length = 2.0;
    clip.stretch = true;
    clip.sourceBpm = 100.0;
    clip.sound = sineSound (1000.0, 96000, 48000.0);
    clip.stretched = constantSound (0.0f, 96000, 48000.0);
    clip.stretchedRatio = 1.0;
    song.audioClips[0].push_back (clip);
    PlayerRun run (song);
    const auto left = renderClips (run, 0, 100, 480, 48000.0);
    EXPECT_NEAR (sound::zeroCrossingFrequency (left.data() + 1000, 30000, 48000.0), 1100.0, 2.0);

    // With a copy made for the right ratio, the copy plays (here: silence).
    Song matched = song;
    matched.audioClips[0][0].stretchedRatio = 1.1;
    PlayerRun run2 (matched);
    const auto left2 = renderClips (run2, 0, 100, 480, 48000.0);
    EXPECT_EQ (sound::peak (left2), 0.0f);
}

// Broken numbers in a song (a clip read from a damaged file, a tempo of NaN) give
// silence or finite sound from the clip, never a read outside its samples.
TEST (SongPlayer, ClipsWithBrokenNumbersReadNothingOutsideTheirSound)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* what; double bpm, start, offset, fadeIn; };
    const Case cases[] = { { "clip offset NaN", 120.0, 0.0, nan, 0.0 },
                           { "clip start NaN", 120.0, nan, 0.0, 0.0 },
                           { "fade-in NaN", 120.0, 0.0, 0.0, nan },
                           { "song tempo NaN", nan, 0.0, 0.0, 0.0 },
                           { "clip start far beyond any int sample", 120.0, 1.0e300, 0.0, 0.0 },
                           { "clip start far before it", 120.0, -1.0e300, 0.0, 0.0 } };
    for (const auto& c : cases)
    {
        Song song;
        song.bpm = c.bpm;
        AudioClip clip;
        clip.start = c.start;
        clip.offset = c.offset;
        clip.fadeIn = c.fadeIn;
        clip.length = 1.0;
        clip.sound = constantSound (0.5f, 48000, 48000.0);
        song.audioClips[2].push_back (clip);
        PlayerRun run (song);
        const auto left = renderClips (run, 2, 40, 512, 48000.0);
        for (const float x : left)
            ASSERT_TRUE (std::abs (x) <= 0.5f) << c.what;
    }
}

// The player allocates nothing over many blocks of a busy song with tempo changes,
// loop wraps, slides, clips and live notes while recording.
TEST (SongPlayer, BusySongAllocatesNothing)
{
    Song song;
    song.bars = 8;
    song.loop = true;
    song.loopStart = 2.0;
    song.loopEnd = 6.5;
    song.tempos = { { 1.0, 90.0 }, { 3.0, 170.0 }, { 5.0, 133.0 } };
    for (int t = 0; t < 16; ++t)
        for (int i = 0; i < 200; ++i)
            song.notes[(size_t) t].push_back (note (30 + (i * 7 + t) % 70, i * 0.04, 0.03 + (i % 5) * 0.3, 0.7f, i % 13 == 0));
    AudioClip clip;
    clip.start = 1.0;
    clip.length = 3.0;
    clip.sound = sineSound (300.0, 200000, 44100.0);
    song.audioClips[1].push_back (clip);
    PlayerRun run (song);
    run.player.recording = true;
    run.player.metronome = true;

    juce::MidiBuffer live;
    live.ensureSize (1024);
    live.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    juce::AudioBuffer<float> out (2, 256);
    RecordedMidiEvent drained[256];
    renderSongBlock (run.player, live, run.tracks.data(), 256, 48000.0);

    AllocationCounter counter;
    for (int b = 0; b < 20000; ++b)
    {
        renderSongBlock (run.player, live, run.tracks.data(), 256, 48000.0);
        out.clear();
        renderAudioClips (run.player, 1, out.getWritePointer (0), out.getWritePointer (1), 0, 256);
        renderMetronome (run.player, out, 0, 256, 48000.0);
        readRecordedEvents (run.player, drained, 256);
    }
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (run.player.playing.load());
}

// Knob and controller moves written into a track's automation lane while the song records.
#include <gtest/gtest.h>
#include "engine/playback/SongPlayer.h"
#include "files/AutomationRecorder.h"

namespace
{
// A song and recorder with the player already playing and recording, so a test needs to switch off
// just what it wants refused.
struct RecordRig
{
    SongPlayer player;
    Song song;
    AutomationRecorder recorder;
    RecordRig()
    {
        player.playing = true;
        player.recording = true;
    }
    bool at (double beat, double value, const char* key = "volume", int track = 2)
    {
        // The playhead must move first, as the recorder is given the player rather than a beat.
        player.playhead = beat;
        return recorder.record (player, song, track, key, value);
    }
    std::vector<AutomationPoint> points (int track = 2) const
    {
        // Reads the track's first lane alone; a track without lanes gives no points.
        return song.lanes[(size_t) track].empty() ? std::vector<AutomationPoint>() : song.lanes[(size_t) track][0].points;
    }
};
} // namespace

TEST (AutomationRecorder, APointAnEighthBeatTheNewestValueBetweenAndThePassedStretchCleared)
{
    RecordRig rig;
    rig.song.lanes[2].push_back ({ "volume", { { 0.2, 0.9f }, { 1.0, 0.9f } } });
    // 0.05 and 0.10 lie within 0.125 beats of the point at 0.0, so they replace its value. 0.13
    // and 0.26 are each far enough on for a new point, and moving between them clears the old one
    // at 0.2.
    for (const auto& [beat, value] : std::initializer_list<std::pair<double, double>> {
             { 0.0, 0.1 }, { 0.05, 0.2 }, { 0.10, 0.3 }, { 0.13, 0.4 }, { 0.26, 0.5 } })
        EXPECT_TRUE (rig.at (beat, value));
    const std::vector<AutomationPoint> played { { 0.0, 0.3f }, { 0.13, 0.4f }, { 0.26, 0.5f }, { 1.0, 0.9f } };
    EXPECT_EQ (rig.points(), played) << "0.2 was passed over; 1.0 not yet";

    // A jump back (a loop) starts afresh: a new point at once, nothing after it removed yet.
    EXPECT_TRUE (rig.at (0.05, 0.7));
    const std::vector<AutomationPoint> looped { { 0.0, 0.3f }, { 0.05, 0.7f }, { 0.13, 0.4f }, { 0.26, 0.5f }, { 1.0, 0.9f } };
    EXPECT_EQ (rig.points(), looped);
    // 0.15 is 0.10 beats after the point at 0.05, so that point takes the value 0.8, and the
    // passed point at 0.13 goes.
    EXPECT_TRUE (rig.at (0.15, 0.8));
    const std::vector<AutomationPoint> over { { 0.0, 0.3f }, { 0.05, 0.8f }, { 0.26, 0.5f }, { 1.0, 0.9f } };
    EXPECT_EQ (rig.points(), over);

    // Each control keeps its own times; a new key gets its own lane.
    EXPECT_TRUE (rig.at (0.16, 2000.0, "cutoff"));
    // A shared time would have blocked this point, as 0.16 is just 0.11 beats after the volume
    // point at 0.05.
    ASSERT_EQ (rig.song.lanes[2].size(), 2u);
    EXPECT_EQ (rig.song.lanes[2][1].param, "cutoff");
    EXPECT_EQ (rig.song.lanes[2][1].points.size(), 1u);
}

TEST (AutomationRecorder, NothingUnlessRecordingAndPlayingWithAnAutomatableKeyAndATrack)
{
    struct Case { bool playing, recording; const char* key; int track; bool writes; };
    // Each refused row breaks one condition. Tracks 0 and 15 are the ends of the range, -1 and 16
    // the first values outside it.
    const Case cases[] = {
        { true, true, "volume", 0, true },     { true, true, "volume", 15, true },
        { false, true, "volume", 0, false },   { true, false, "volume", 0, false },
        { true, true, "nosuchkey", 0, false }, { true, true, "volume", 16, false },
        { true, true, "volume", -1, false },
    };
    for (const auto& c : cases)
    {
        RecordRig rig;
        rig.player.playing = c.playing;
        rig.player.recording = c.recording;
        EXPECT_EQ (rig.at (1.0, 0.5, c.key, c.track), c.writes) << c.key << " " << c.track;
        // A refusal must not leave even an empty lane on any track. The lanes are scanned directly
        // because points() would index with the bad track number.
        if (! c.writes)
            for (const auto& lanes : rig.song.lanes)
                EXPECT_TRUE (lanes.empty());
    }
}

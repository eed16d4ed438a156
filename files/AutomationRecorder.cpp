/*
 * Records a parameter's movement into its track's lane while the player both plays and records.
 * Each write clears the old points passed since the previous write, then either updates the latest
 * recorded point or adds one. Both time maps are keyed by track and parameter, so lanes record
 * independently.
 */
#include "files/AutomationRecorder.h"
#include <algorithm>
#include <cmath>
#include "engine/playback/SongPlayer.h"
#include "model/Automation.h"

bool AutomationRecorder::record (const SongPlayer& player, Song& song, int track, const juce::String& key, double value)
{
    if (! player.recording.load() || ! player.playing.load() || findAutomatableParameter (key) == nullptr
        || track < 0 || track >= Song::numTracks)
        return false;

    const double t = player.playhead.load();
    auto& lanes = song.lanes[(size_t) track];
    auto lane = std::find_if (lanes.begin(), lanes.end(), [&key] (const AutomationLane& l) { return l.param == key; });
    if (lane == lanes.end())
    {
        lanes.push_back ({ key, {} });
        // Adding a lane may reallocate the vector, so the iterator is taken afresh.
        lane = lanes.end() - 1;
    }
    auto& points = lane->points;

    const juce::String name = juce::String (track) + ":" + key;
    const auto written = writeTimes.find (name);
    double previous = written != writeTimes.end() ? written->second : t - 0.000001;
    if (previous > t)
    {
        // The playhead jumped back (a loop): this is a fresh pass over the lane.
        writeTimes.erase (name);
        pointTimes.erase (name);
        previous = t - 0.000001;
    }

    // The point at previous itself survives, as it may be the one updated below.
    points.erase (std::remove_if (points.begin(), points.end(),
                                  [previous, t] (const AutomationPoint& p) { return p.time > previous && p.time <= t + 0.000000001; }),
                  points.end());

    const auto added = pointTimes.find (name);
    const bool bothKnown = added != pointTimes.end() && writeTimes.count (name) > 0;
    AutomationPoint* toUpdate = nullptr;
    // Writes at 1.0, 1.05 and 1.2 leave two points: the second changes the value at 1.0, and the
    // third is past 1.125.
    if (bothKnown && t < added->second + 0.125 && t >= added->second)
        for (auto& p : points)
            if (std::abs (p.time - added->second) <= 0.000000001)
                toUpdate = &p;

    if (toUpdate != nullptr)
        toUpdate->value = (float) value;
    else
    {
        points.push_back ({ t, (float) value });
        // Later points may remain in the lane, so an appended point can be out of order.
        sortLanePoints (*lane);
        pointTimes[name] = t;
    }
    writeTimes[name] = t;
    return true;
}

#pragma once
#include <juce_core/juce_core.h>
#include <map>
#include "model/Song.h"

class SongPlayer;

// Writes automation points from a control that moves while the song is recorded: at most
// one new point an eighth of a beat per control, the newest point following the control
// in between, and the control's lane cleared over the stretch the playhead passed since
// the control last wrote. It remembers, per control ("track:key"), when it last wrote and
// when it last added a point.
class AutomationRecorder
{
public:
    // Message thread. Writes the value at the player's playhead into the track's lane of
    // the key (made when missing); true when the song changed, after which the caller
    // publishes it. Nothing unless the player is recording and playing, the key is
    // automatable and the track lies in 0..15.
    bool record (const SongPlayer& player, Song& song, int track, const juce::String& key, double value);
    // A new take: no control has written yet.
    void forget() { writeTimes.clear(); pointTimes.clear(); }

private:
    std::map<juce::String, double> writeTimes, pointTimes;
};

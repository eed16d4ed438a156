/*
 * Measures a clip in beats, from its seconds and one shared test of whether its own tempo or the
 * song's applies.
 */
#include "editors/ClipTiming.h"
#include "model/TempoMap.h"

namespace
{
bool followsOwnTempo (const AudioClip& clip) { return clip.stretch && clip.sourceBpm > 0.0; }
}

double audioClipEndBeat (const Song& song, const AudioClip& clip)
{
    if (followsOwnTempo (clip))
        return clip.start + clip.length * clip.sourceBpm / 60.0;
    return beatAtSeconds (song, secondsAtBeat (song, clip.start) + clip.length);
}

double clipBeatsPerSecond (const Song& song, const AudioClip& clip)
{
    if (followsOwnTempo (clip))
        return clip.sourceBpm / 60.0;
    double bpm = song.bpm;
    // The last match wins, so the points must be in beat order.
    for (const auto& point : song.tempos)
        if (point.beat <= clip.start + 1e-9)
            bpm = point.bpm;
    return bpm / 60.0;
}

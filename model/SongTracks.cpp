/*
 * One helper copies a track's four containers, both within a song and from the current song into
 * its history steps.
 */
#include "model/SongTracks.h"

namespace
{
bool isTrack (int track) noexcept { return track >= 0 && track < Song::numTracks; }

// Callers check both track numbers first, because the cast to size_t would turn -1 into a huge
// index.
void copyTrackBetween (const Song& from, int source, Song& to, int destination)
{
    const auto s = (size_t) source, d = (size_t) destination;
    to.notes[d] = from.notes[s];
    to.blocks[d] = from.blocks[s];
    to.audioClips[d] = from.audioClips[s];
    to.lanes[d] = from.lanes[s];
}
} // namespace

void clearTrack (Song& song, int track)
{
    if (! isTrack (track))
        return;
    const auto t = (size_t) track;
    song.notes[t].clear();
    song.blocks[t].clear();
    song.audioClips[t].clear();
    song.lanes[t].clear();
}

void copyTrack (Song& song, int source, int destination)
{
    if (! isTrack (source) || ! isTrack (destination) || source == destination)
        return;
    copyTrackBetween (song, source, song, destination);
}

void settleTrackInHistory (SongHistory& history, const Song& song, int track)
{
    if (! isTrack (track))
        return;
    // Steps are overwritten in place, so their number and order stay, but the track's older
    // contents are gone from them.
    for (auto* steps : { &history.undo, &history.redo })
        for (auto& step : *steps)
            copyTrackBetween (song, track, step, track);
}

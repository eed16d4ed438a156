#include "model/SongTracks.h"

namespace
{
bool isTrack (int track) noexcept { return track >= 0 && track < Song::numTracks; }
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
    const auto s = (size_t) source, d = (size_t) destination;
    song.notes[d] = song.notes[s];
    song.blocks[d] = song.blocks[s];
    song.audioClips[d] = song.audioClips[s];
    song.lanes[d] = song.lanes[s];
}

bool trackIsEmpty (const Song& song, int track)
{
    if (! isTrack (track))
        return true;
    const auto t = (size_t) track;
    return song.notes[t].empty() && song.blocks[t].empty() && song.audioClips[t].empty() && song.lanes[t].empty();
}

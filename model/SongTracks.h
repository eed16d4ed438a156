#pragma once
#include "model/Song.h"
#include "model/SongHistory.h"

// What a layer's own track holds, as one unit: its notes, pattern blocks, audio clips and
// automation lanes. A track number outside the song's tracks is left alone.

// Empties the track.
void clearTrack (Song& song, int track);

// The destination track becomes a copy of the source track.
void copyTrack (Song& song, int source, int destination);

// Gives the track in every undo and redo step of the history the song's current contents
// of it. Layers are not part of the song, so a step must never bring back what another
// layer, or none, had on that track: a removed layer's track stays empty and a duplicated
// layer keeps the notes it was made with, whichever step is undone or redone.
void settleTrackInHistory (SongHistory& history, const Song& song, int track);

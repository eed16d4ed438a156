#pragma once
#include "model/Song.h"

// What a layer's own track holds, as one unit: its notes, pattern blocks, audio clips and
// automation lanes. A track number outside the song's tracks is left alone.

// Empties the track.
void clearTrack (Song& song, int track);

// The destination track becomes a copy of the source track.
void copyTrack (Song& song, int source, int destination);

// True when the track holds nothing.
bool trackIsEmpty (const Song& song, int track);

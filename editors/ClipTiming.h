#pragma once
#include "model/Song.h"

// Where an audio clip ends, in beats: with its own tempo (stretch on and a source tempo
// known) its seconds count at that tempo, else through the song's tempo changes.
double audioClipEndBeat (const Song& song, const AudioClip& clip);

// Beats per second of a clip's sound: its own tempo when it follows one, else the song
// tempo in force at its start.
double clipBeatsPerSecond (const Song& song, const AudioClip& clip);

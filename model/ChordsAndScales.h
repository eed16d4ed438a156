#pragma once
#include "model/Song.h"

// The song scale types and the chord tool's chord types (both built once, never changed).

// The 12 scale interval lists, in semitones above the root (index 0, "No scale", empty).
const std::vector<std::vector<int>>& scaleIntervals();

const juce::StringArray& scaleTypeNames();   // 12 names in index order
const juce::StringArray& chordTypeNames();   // 14 names in index order

// True when the scale type is outside 1..11 (no scale), else whether the pitch class
// above the root is one of the scale's intervals.
bool isInScale (int scaleType, int scaleRoot, int pitch);

// The pitches of a chord on a drawn note, the note's own pitch first. Types 12 and 13 stack
// thirds within the scale (Major when the song has no scale); pitches outside 0..127 are dropped.
std::vector<int> buildChord (int chordType, int rootPitch, int scaleType, int scaleRoot);

// The chord tool: copies of a drawn note for every chord pitch after the first, following
// the song's scale. Empty for chord type 0 or below.
std::vector<Note> chordNotesFor (const Song& song, const Note& drawn, int chordType);

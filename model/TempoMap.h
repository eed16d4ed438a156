#pragma once
#include "model/Song.h"

// The song's tempo: `bpm` from beat 0, stepped at each later tempo point.
// Every conversion assumes the tempo list is in normal form (normaliseTempoList).

// Drops points at or before beat 1e-9 or below 10 bpm, sorts the rest by beat
// (stable, so the later of two points at one beat governs) and clamps them to 20..400.
void normaliseTempoList (Song& song);

// Song time in seconds at a beat; a negative beat extrapolates at `bpm`.
double secondsAtBeat (const Song& song, double beat) noexcept;

// The beat at a song time in seconds.
double beatAtSeconds (const Song& song, double seconds) noexcept;

// The tempo in force at a beat (a point counts from 1e-9 beat before its own beat).
double bpmAtBeat (const Song& song, double beat) noexcept;

// The beat of the first tempo point more than 1e-9 after the beat, or 1e12.
double nextTempoChange (const Song& song, double beat) noexcept;

// The song's tempo points with the song time at each, made once for a song that no
// longer changes (a published playback copy), so that the conversions find their point
// by binary search; they give exactly what the functions above give for that song.
struct TempoTable
{
    double bpm = 120.0;
    std::vector<TempoPoint> points;
    std::vector<double> seconds;   // song time at each point
};

TempoTable makeTempoTable (const Song& song);

// audio thread
double secondsAtBeat (const TempoTable& table, double beat) noexcept;
double beatAtSeconds (const TempoTable& table, double seconds) noexcept;

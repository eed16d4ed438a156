#pragma once
#include "model/Song.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

// One MIDI channel that plays notes in one track of a MIDI file.
struct ImportedTrack
{
    juce::String name;
    int program = 0;          // the General MIDI program last set for the channel in that track
    bool drums = false;       // the channel is MIDI channel 10
    std::vector<Note> notes;  // in note order, doubled notes dropped
};

// The largest MIDI file read: songs of many thousand notes take a few hundred kilobytes.
constexpr size_t largestMidiFile = (size_t) 64 << 20;

// Reads a standard MIDI file (a regular file of at most `largestMidiFile` bytes): one ImportedTrack per channel with notes per MIDI track, in
// file order. Empties `tracks`, sets `bpm` to 0 (no tempo at the start) and `beatsPerBar` to
// 4 first, and appends the tempo changes after the start to `tempoPoints` (not cleaned). On
// failure returns false with `error` set to "not a MIDI file", "this MIDI file counts time in
// SMPTE frames, which is not read yet" or "no notes in the file". Message thread.
bool importMidiFile (const juce::File& file, std::vector<ImportedTrack>& tracks, double& bpm,
                     int& beatsPerBar, juce::String& error, std::vector<TempoPoint>& tempoPoints);

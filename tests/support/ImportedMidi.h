#pragma once
#include "model/MidiImport.h"

// What importMidiFile hands back for one file, in one record.
struct ImportedMidi
{
    bool ok = false;
    std::vector<ImportedTrack> tracks;
    double bpm = -1;
    int beatsPerBar = -1;
    juce::String error;
    std::vector<TempoPoint> tempos;
};

inline ImportedMidi importMidiForTest (const juce::File& f)
{
    ImportedMidi r;
    r.ok = importMidiFile (f, r.tracks, r.bpm, r.beatsPerBar, r.error, r.tempos);
    return r;
}

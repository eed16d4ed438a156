#pragma once
#include "model/Song.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <vector>

// What the MIDI export needs to know of one layer slot.
struct MidiExportLayer
{
    juce::String name;
    int program = 0;      // the layer's "midiprogram": its General MIDI program
    bool drums = false;   // the layer's "mididrums" is not 0: it plays on the drum channel
};

// The MIDI channel (1..16) of each slot in `order`, in that order: drum layers on 10, the
// others numbered in play order on 1 to 9, then 11 to 16 (the fifteenth melodic layer and all
// after it share 16).
std::vector<int> midiExportChannels (const std::array<MidiExportLayer, 16>& layers,
                                     const std::vector<int>& order);

// The song as a format 1 MIDI file at 960 ticks per quarter note: a tempo track with the
// tempo map and time signature, then one track per slot of `order` (slots outside 0..15 are
// skipped) with the layer's name, program and the notes of its track. The song's pattern
// blocks must already be expanded (buildPlaybackSong). Each track ends at the song's end, or
// after its last event when a note rings past that end.
juce::MidiFile buildMidiExport (const Song& song, const std::array<MidiExportLayer, 16>& layers,
                                const std::vector<int>& order);

// Writes buildMidiExport to the file through a temporary file that replaces the target only
// once the whole file was written; on failure the target keeps what it held. True on success.
// Message thread.
bool exportMidiFile (const Song& song, const juce::File& file,
                     const std::array<MidiExportLayer, 16>& layers, const std::vector<int>& order);

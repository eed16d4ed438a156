#pragma once
#include "model/MidiImport.h"
#include <vector>

class SoundEngine;
struct Layer;
struct LibraryVoice;

// What the main component needs to finish an import: the first layer made, the pitch of the
// first note of its track (for the piano roll) and whether the file set a tempo (when not, the
// tempo question follows).
struct MidiImportResult
{
    int firstSlot = -1;
    int firstPitch = 60;
    bool fileSetTempo = false;
};

// The whole import: importMidiFile, then a new song and one new layer per imported track
// (at most 16; every layer there was is removed first), each given its sound by
// voiceForMidiProgram from the library (loadVoiceLibrary when none is given). On failure
// returns false with `error` set and changes nothing; on success replaces `song`, and sets
// `error` to the number of tracks left out followed by " more instruments than the 16 layers
// were left out" when there were more than 16, else leaves it empty. The caller stops the
// player first and hands the song over afterwards. Message thread.
bool applyImportedMidi (const juce::File& file, SoundEngine& engine, Song& song, juce::String& error,
                        MidiImportResult& result, const std::vector<LibraryVoice>* library = nullptr);

// Sets up a new layer for a General MIDI program or for drums: the first built-in library
// voice of that program when there is one (the layer keeps its name), else a drum kit, or a
// wave and envelope that suit the program's family.
void voiceForMidiProgram (Layer& layer, int program, bool drums, const std::vector<LibraryVoice>& library);

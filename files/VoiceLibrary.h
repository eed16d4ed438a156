#pragma once
#include <juce_core/juce_core.h>
#include <vector>
#include "model/WaveSet.h"

struct Layer;

// One voice of the voice library: a named, ready-made layer sound read from a ".voice" file,
// either built in (beside the program) or the user's own (in the user folder).
struct LibraryVoice
{
    juce::String name;
    juce::String category;
    juce::String description;
    juce::File file;              // the voice file it was read from
    bool builtIn = false;
    juce::var layer;              // the file's "layer" object, read only when applied
    int kind = 0;                 // the layer's "source": 0 wave, 1 sample, 2 drum kit
    WaveFrame frame {};           // the first wave frame, for its picture; zeros when none
    std::vector<float> peaks;     // 64 peaks of a sampled voice's sound file; empty otherwise
    juce::String credit;
    int gm = -1;                  // the General MIDI program it stands for; -1 none

    // Gives the layer this voice's sound: a new layer's settings, one sine frame, then the
    // voice's layer object (samples taken against the voice file's folder), then its name.
    // Message thread, while the audio thread may play the layer.
    void applyToLayer (Layer& target) const;
};

// The built-in library: "Library" beside the program, or else the first folder upwards that
// holds "library/README.txt".
juce::File libraryFolder();

// The user's library: "Library" in the program's user folder.
juce::File userLibraryFolder();

// Appends a voice for every acceptable ".voice" file below the folder (at any depth).
void readVoiceFile (const juce::File& folder, bool builtIn, std::vector<LibraryVoice>& list);

// Library order: by category, then by name, both in natural order without regard to case.
bool voiceSortsBefore (const LibraryVoice& a, const LibraryVoice& b);

// The built-in voices in library order, then the user's. Message thread.
std::vector<LibraryVoice> loadVoiceLibrary();

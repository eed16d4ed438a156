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

    // Gives the layer this voice's sound: a new layer's settings, one sine frame and no
    // sample, then the voice's layer object (samples taken against the voice file's folder),
    // then its name. Message thread, while the audio thread may play the layer.
    void applyToLayer (Layer& target) const;

    // Deletes the file of one of the user's voices outright. False, doing nothing, for a
    // built-in voice or a file that is not there. Message thread.
    bool deleteFile() const;
};

// The built-in library: "Library" beside the program (installed), or else the first folder
// upwards that holds "library/README.txt" (the source tree, for a program in its build
// folder); "Library" beside the program, missing, when there is neither.
juce::File libraryFolder();

// The same search from a given program folder.
juce::File libraryFolderFor (const juce::File& programFolder);

// The user's library: "Library" in the program's user folder.
juce::File userLibraryFolder();

// Appends a voice for every acceptable ".voice" file below the folder (at any depth).
void readVoiceFile (const juce::File& folder, bool builtIn, std::vector<LibraryVoice>& list);

// Library order: by category, then by name, both in natural order without regard to case.
bool voiceSortsBefore (const LibraryVoice& a, const LibraryVoice& b);

// The built-in voices in library order, then the user's. Message thread.
std::vector<LibraryVoice> loadVoiceLibrary();

// The distinct categories of the list (compared exactly), in natural order.
juce::StringArray libraryCategories (const std::vector<LibraryVoice>& list);

// The file name (without ".voice") a voice of this name is stored under: the trimmed name
// made a legal file name, every "." turned into "_".
juce::String voiceFileName (const juce::String& name);

// Writes the layer as one of the user's voices, in the folder of its category inside
// userLibraryFolder, replacing a voice stored under the same names. False with `error` set
// to "the voice needs a name", "could not make <folder>" or "could not write <file>"; a file
// that could not be written keeps its old contents. Message thread.
bool writeVoiceFile (const Layer& layer, const juce::String& name, const juce::String& category,
                     const juce::String& description, juce::String& error);

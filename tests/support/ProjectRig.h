#pragma once
#include "engine/SoundEngine.h"
#include "files/ProjectFile.h"
#include "model/KeyFrequencyTable.h"
#include "model/Song.h"
#include "model/Tuning.h"

// What a project file holds, as the program keeps it: an engine with its layers, the
// tuning and the song, with the file functions at hand.
struct ProjectRig
{
    KeyFrequencyTable keys;
    SoundEngine engine { keys };
    Tuning tuning;
    Song song;

    juce::String text() const { return songFileToJson (engine, tuning, song); }
    bool save (const juce::File& f) const { return saveProjectText (f, engine, tuning, song); }
    bool load (const juce::File& f, juce::String& error) { return loadSongFile (f, engine, tuning, song, error); }
};

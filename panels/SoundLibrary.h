#pragma once
#include "model/AudioFileLoading.h"
#include "model/FileCopies.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <vector>

// The two sound libraries, the program's built-in one and the user's own folder, as
// lists of sound files by category.

// One sound of either library.
struct LibrarySound
{
    juce::File file;
    juce::String name;       // the file name without its extension
    juce::String category;   // the first sub-folder, or "Other" (built in) / "Mine" (user's)
    bool mine = false;
    double seconds = 0.0;    // 0 when the file could not be read
    std::vector<float> overview;   // 48 peaks for the row's picture, read when first drawn
    bool overviewRead = false;
};

// The user's sound folder: $SORVELIN_USER_SOUNDS when set (a relative value is taken from
// the working folder), else Documents/Sorvelin/Sounds. It need not exist.
juce::File userSoundsFolder();

// The built-in library beside the program: its "Sounds" child, else the first "sounds"
// folder holding a README.txt found from the program's folder upwards (a root is never
// looked in), else the missing "Sounds" child.
juce::File builtInSoundsFolder();
juce::File builtInSoundsFolderFrom (const juce::File& programFolder);

// "-" for 0 or less, "3.46 s" below 10, "12.3 s" below 60, else "1:05".
juce::String formatSoundLength (double seconds);

// Every sound file under the folder (recursively), with its category and length. The
// lengths are read by a few threads at once, so a large folder is listed quickly.
std::vector<LibrarySound> scanSoundFolder (const juce::File& folder, bool mine);

// By category, then name, both in natural order ignoring case (Kick 2 before Kick 10).
void sortSounds (std::vector<LibrarySound>& sounds);

// The folder name of a category: trimmed, made a legal file name, every "." made "_";
// "Mine" when nothing is left.
juce::String soundCategoryFolderName (const juce::String& category);

// Copies the sound files among `paths` into the category's folder of `userFolder` and
// returns how many were copied. A file whose copy with the same contents is there already
// is skipped; another file of the same name is copied as "Name(2)", "Name(3)"... Nothing is
// written outside `userFolder`.
int copySoundFilesInto (const juce::File& userFolder, const juce::StringArray& paths, const juce::String& category);

// Reads 48 peak values of a sound file (the largest magnitude of the first two channels in
// each 1/48 of it); empty when it cannot be read.
std::vector<float> readSoundOverview (const juce::File& file, juce::AudioFormatManager& formats);

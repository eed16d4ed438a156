#pragma once
#include <juce_core/juce_core.h>

// The folders of "Kept from updates" that the user has not been told about.
struct KeptFolders
{
    juce::StringArray seen;   // the names already told, then the new ones in listing order
    juce::File newest;        // the new folder made last (the first listed on equal times)
    int newCount = 0;
};

// Compares the direct sub-folders of `keptFolder` (files are no concern) with the names
// in `keptSeen` ("|" between them).
KeptFolders findNewKeptFolders (const juce::File& keptFolder, const juce::String& keptSeen);

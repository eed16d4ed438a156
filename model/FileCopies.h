#pragma once
#include <juce_core/juce_core.h>

// Copying a file into a folder that may already hold files of the same name: the copy
// never replaces a different file, and a copy already there is used again.

// Whether two files hold the same bytes.
bool sameFileContents (const juce::File& a, const juce::File& b);

// Where a copy of `source` belongs in `folder`: its own name, else its numbered names in
// turn ("Kick(2).wav", "Kick(3).wav"...; a name that already ends in a bracketed number
// counts on from it). The first of them that holds the same bytes as the source is the
// copy already there (`alreadyThere`); otherwise the first free name is where to copy.
struct CopyPlace
{
    juce::File file;
    bool alreadyThere = false;
};
CopyPlace copyPlaceIn (const juce::File& folder, const juce::File& source);
// The same for a copy named `name` of the bytes in `contents`.
CopyPlace copyPlaceIn (const juce::File& folder, const juce::String& name, const juce::File& contents);

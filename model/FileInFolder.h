#pragma once
#include <juce_core/juce_core.h>

// Where a file named inside a saved file (a clip's sound, a layer's sample) may be read
// from: a received project must not be able to make the program read, and embed in its next
// save, a sound from anywhere else on the machine.

// The file that `relativePath` names inside `folder`: taken only when the path is relative
// (a full path, also one written on another system, is refused), holds no ".." part,
// leads to a regular file once every symbolic link is followed, and that file still lies
// within the folder (itself with its links followed). An invalid File otherwise. The path
// may use either slash. Message thread.
juce::File fileInFolder (const juce::File& folder, const juce::String& relativePath);

// True when the file is a regular file once every symbolic link is followed and lies
// within the folder at any depth (the folder's own links followed too). Message thread.
bool liesInFolder (const juce::File& folder, const juce::File& file);

// True for a full path in this system's form or another's ("C:\...", "\\server\...").
bool isAnyAbsolutePath (const juce::String& path);

#pragma once
#include <juce_core/juce_core.h>

// The desktop's trash, by the freedesktop rules: the file goes into "files" of
// $XDG_DATA_HOME/Trash (~/.local/share/Trash when that is unset) beside a ".trashinfo" in
// "info" that records where it came from and when, so a file manager can bring it back.
// The folders are made when missing.

// The home trash folder.
juce::File homeTrashFolder();

// Moves the file (or folder) into the home trash. False, with the file left where it was,
// when it does not exist or could not be moved.
bool moveToTrash (const juce::File& file);

#pragma once
#include <juce_core/juce_core.h>

// Shows a folder in the desktop's file manager: xdg-open started with the folder's path as
// its one argument (no shell, so no character of the path can run a command). False, with
// nothing started, when the folder is not a directory or xdg-open could not be started.
bool openFolder (const juce::File& folder);

#pragma once
#include <juce_core/juce_core.h>

// Whether the copy in `programFolder` was placed by the installer, which leaves the
// file "MANIFEST.txt" there; only such a copy may replace itself. When not, `reason`
// says so in the words the update dialog shows.
bool isInstalledCopy (const juce::File& programFolder, juce::String& reason);

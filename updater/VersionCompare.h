#pragma once
#include <juce_core/juce_core.h>

// Compares two versions part by part at the full stops, each part a decimal number (a
// missing or empty part is 0): negative when a is older than b, 0 when equal, positive
// when newer. So 1.2 equals 1.2.0 and 1.10 is newer than 1.9.
int compareVersions (const juce::String& a, const juce::String& b);

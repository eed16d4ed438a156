#pragma once
#include <juce_core/juce_core.h>

// The installer's switches: a silent update, for this user when the program lives inside
// the user's local application data (at any depth), else for all users.
juce::StringArray installerSwitches (const juce::File& programFolder, const juce::File& localAppData);

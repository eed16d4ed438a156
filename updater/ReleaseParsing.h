#pragma once
#include <optional>
#include "updater/ReleaseInfo.h"

// The text given when a release list names no usable version.
inline const char* const noVersionError = "The release list did not say which version is the latest.";

// Reads a parsed latest-release answer. Without a version made of digits and full stops
// it returns nothing and sets `error`. The installer is the last asset whose name begins
// "Sorvelin-Setup-" and ends with this system's installer suffix (any letter case); its
// name, address, size and digest all come from that one asset.
std::optional<ReleaseInfo> parseReleaseInfo (const juce::var& answer, juce::String& error);

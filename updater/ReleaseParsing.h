#pragma once
#include <optional>
#include "updater/ReleaseInfo.h"

// The text given when a release list names no usable version.
inline const char* const noVersionError = "The release list did not say which version is the latest.";

// The longest release list taken, in bytes: a real one is a few kilobytes, even with long
// notes and many assets.
inline constexpr size_t maxReleaseListBytes = (size_t) 4 << 20;

// Reads a parsed latest-release answer. Without a version made of digits and full stops
// it returns nothing and sets `error`. The installer is the last asset whose name begins
// "Sorvelin-Setup-" and ends with this system's installer suffix (any letter case); its
// name, address, size and digest all come from that one asset.
std::optional<ReleaseInfo> parseReleaseInfo (const juce::var& answer, juce::String& error);

// The same for the answer's body as it came from the server (UTF-8 text), read by the
// program's guarded JSON reader: a body longer than `maxReleaseListBytes`, or nested
// too deep for the reader, names no version either. Any thread.
std::optional<ReleaseInfo> readReleaseList (const char* body, size_t size, juce::String& error);

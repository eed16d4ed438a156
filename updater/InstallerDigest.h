#pragma once
#include <juce_core/juce_core.h>
#include <optional>

// The SHA-256 digest of a whole file as 64 lower-case hexadecimal digits; nothing when
// the file cannot be read through (never the digest of nothing).
std::optional<juce::String> fileSha256 (const juce::File& file);

// Whether a text is a SHA-256 digest: exactly 64 hexadecimal digits, either letter case.
bool isSha256Text (const juce::String& text);

// Whether the file is the one the release described: a well-formed expected digest that
// equals the file's own, letter case aside.
bool matchesSha256 (const juce::File& file, const juce::String& expected);

#pragma once
#include <juce_core/juce_core.h>
#include <functional>
#include <optional>

// Asked between the pieces of a long job: true once it should give up.
using StopQuestion = std::function<bool()>;

// The SHA-256 digest of a whole file as 64 lower-case hexadecimal digits; nothing when
// the file cannot be read through (never the digest of nothing), or when `stop` said so
// before the end.
std::optional<juce::String> fileSha256 (const juce::File& file, const StopQuestion& stop = {});

// Whether a text is a SHA-256 digest: exactly 64 hexadecimal digits, either letter case.
bool isSha256Text (const juce::String& text);

// Whether the file is the one the release described: a well-formed expected digest that
// equals the file's own, letter case aside. False as well when `stop` broke it off.
bool matchesSha256 (const juce::File& file, const juce::String& expected, const StopQuestion& stop = {});

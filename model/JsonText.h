#pragma once
#include <juce_core/juce_core.h>
#include <string>

// The framework's multi-line JSON text (juce::JSON::toString with its defaults) of a value,
// made the same character for character but several times faster: project texts run to tens
// of megabytes and are built every few seconds for the unsaved-changes check. Numbers are
// formatted the framework's way (shortest form that reads back, in fixed notation within
// 1e-5 to 1e6); lines end in CR LF as the framework writes them.
std::string jsonTextUtf8 (const juce::var& value);

// The same text as a juce::String.
juce::String jsonText (const juce::var& value);

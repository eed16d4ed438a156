#pragma once
#include <juce_core/juce_core.h>

// The largest Scala file read: a scale of a thousand notes takes a few ten kilobytes.
constexpr size_t largestScalaFile = (size_t) 1 << 20;

// Turns the text of a Scala .scl file into scale text: the description becomes the first
// comment line and is also returned through description; the note count is ignored; the
// pitch lines (with their labels) follow in order. Never fails: a malformed file gives
// scale text whose parse reports the bad line.
juce::String importScalaFile (const juce::String& fileText, juce::String& description);

#pragma once
#include <juce_core/juce_core.h>
#include <limits>
#include <string>

// The framework's multi-line JSON text (juce::JSON::toString with its defaults) of a value,
// made the same character for character but several times faster: project texts run to tens
// of megabytes and are built every few seconds for the unsaved-changes check. Numbers are
// formatted the framework's way (shortest form that reads back, in fixed notation within
// 1e-5 to 1e6); lines end in CR LF as the framework writes them.
// `expectedSize` reserves room for the text at once (a guess is enough).
std::string projectJsonUtf8 (const juce::var& value, size_t expectedSize = 0);

// The same text as a juce::String.
juce::String projectJsonText (const juce::var& value, size_t expectedSize = 0);

// At least the length of projectJsonUtf8's text of the value, found without writing it:
// at most about twice as much for the texts the program writes, more for a text of many
// short numbers (which the writer gives at their full length). Message thread.
size_t projectJsonTextBound (const juce::var& value);

// The value juce::JSON::parse gives for the whole text of the file (as juce::File's
// loadFileAsString reads it), void when it holds no JSON object or array, or when it is
// not a regular file of at most `largest` bytes (see readRegularFile: a FIFO or a device is
// never read). Texts in the form
// the program writes are read directly from their bytes, several times faster; anything else
// (other encodings, escapes or number forms the fast reader does not take) goes through the
// framework's own reader, so the result is always the framework's, except that text nested
// more than 512 levels deep is refused (void) rather than left to overflow the framework's
// reader, and bytes that are not UTF-8 are read one character per byte (Latin-1) rather than
// as the control characters the framework makes of them. Message thread.
// `textBound`, when given, gets projectJsonTextBound of the value, counted as it is read.
juce::var readJsonFile (const juce::File& file, size_t largest, size_t* textBound = nullptr);

// The same for UTF-8 text in memory.
juce::var parseJsonUtf8 (const char* text, size_t length, size_t* textBound = nullptr);

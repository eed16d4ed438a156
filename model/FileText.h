#pragma once
#include <juce_core/juce_core.h>
#include "platform/FileKinds.h"

// The text of a file's bytes as the framework reads a file (UTF-16 after its byte-order mark,
// else UTF-8), except that bytes that are not UTF-8 are taken one character per byte (as
// Latin-1): the framework would turn them into control characters, and its string building
// reads past the end of such bytes. Text stops at a NUL byte, as the framework's does.
juce::String textOfFileBytes (const char* data, size_t size);

// The whole file read as above when it is a regular file of at most `largest` bytes (see
// readRegularFile); empty otherwise, and `how` (when given) says why. Message thread.
juce::String readTextFile (const juce::File& file, size_t largest, FileRead* how = nullptr);

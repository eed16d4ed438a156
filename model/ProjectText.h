#pragma once
#include <juce_core/juce_core.h>

// The way the program stores its text files (projects, instruments, voices): UTF-8 without a
// byte-order mark, every line ending in CR LF, written to a hidden file beside the target
// (".<name>.saving") that replaces it only after the whole text was written. A save cut
// short leaves that one file, which any later save into the same folder (or opening a file
// there) removes; a good save also removes what older saves of the target left under the
// framework's temporary names. A target that is a symbolic link keeps its link: the file it
// points to gets the text.

// The text's UTF-8 bytes with every line feed that is not already preceded by a carriage
// return turned into CR LF (a CR LF already there is kept once).
juce::MemoryBlock crLfUtf8 (const juce::String& text);
juce::MemoryBlock crLfUtf8 (const char* utf8, size_t length);

// Stores the text as above. True when the target now holds it; false when the temporary file
// could not be created, written in full or moved over the target, and then the target keeps
// its previous contents. Message thread.
bool replaceFileWithText (const juce::File& target, const juce::String& text);

// The same for text already in UTF-8.
bool replaceFileWithUtf8 (const juce::File& target, const char* utf8, size_t length);

// Stores bytes as they are, in the same way: the caller's text already ends its lines in CR LF.
bool replaceFileWithBytes (const juce::File& target, const void* data, size_t size);

// Removes the hidden files (".<name>.saving") that saves into the folder left when they were
// cut short: only those named after a kind of file the program saves, and never one that a
// save, of this process or another, is writing now. Message thread.
void removeStaleSavingFiles (const juce::File& folder);

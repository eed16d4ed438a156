#pragma once
#include <juce_core/juce_core.h>

// What a path in the file system really is, for readers that must not be led elsewhere.

// True when the path names a regular file (after following symbolic links): not a folder,
// a FIFO, a device or a socket, any of which could block a reader or never end.
bool isRegularFile (const juce::File& file);

// The path with every symbolic link in it followed and every "." and ".." taken away, as
// the system sees it; an invalid File when nothing exists there.
juce::File resolvedFile (const juce::File& file);

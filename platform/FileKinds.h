#pragma once
#include <juce_core/juce_core.h>

// What a path in the file system really is, for readers that must not be led elsewhere.

// True when the path names a regular file (after following symbolic links): not a folder,
// a FIFO, a device or a socket, any of which could block a reader or never end.
bool isRegularFile (const juce::File& file);

// The path with every symbolic link in it followed and every "." and ".." taken away, as
// the system sees it; an invalid File when nothing exists there.
juce::File resolvedFile (const juce::File& file);

// How reading a whole file went.
enum class FileRead
{
    done,         // the bytes are the whole file
    notThere,     // nothing of that name, or no name
    notRegular,   // a folder, a FIFO, a device or a socket (after following links)
    tooLarge,     // more bytes than the reader allows
    unreadable    // the system would not open or read it
};

// Reads the whole of a regular file of at most `largest` bytes into `bytes`, through one
// descriptor opened without waiting (so a FIFO never blocks it) whose kind is checked
// before a byte is read: a FIFO, a device (also one a link leads to, such as /dev/zero) or
// a folder is refused at once, a file larger than `largest` before it is read, and one that
// grows past it while it is read when it does. `bytes` is empty unless the read is done.
FileRead readRegularFile (const juce::File& file, size_t largest, juce::MemoryBlock& bytes);

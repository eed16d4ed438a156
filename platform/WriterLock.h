#pragma once
#include <juce_core/juce_core.h>

// A lock on a file while it is being written, seen by every process (and by every other open
// of the file in this one): a save holds it on its hidden file until that file has replaced
// its target, so that tidying the folder elsewhere can tell a save under way from one that
// was cut short. The lock goes with the object, or with the process however it ends.
class WriterLock
{
public:
    // Creates the file when it is missing and takes the lock, waiting for a moment's check
    // elsewhere to end.
    explicit WriterLock (const juce::File& file);
    ~WriterLock();

    WriterLock (const WriterLock&) = delete;
    WriterLock& operator= (const WriterLock&) = delete;

private:
    int descriptor = -1;
};

// Deletes the file unless a WriterLock is held on it; true when it was deleted. A file that
// cannot be opened to look is left.
bool deleteUnlessBeingWritten (const juce::File& file);

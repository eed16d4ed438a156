#pragma once
#include <juce_core/juce_core.h>

// A folder of its own in the temporary folder, deleted with its contents when the object
// goes. Its name holds a fresh UUID, so tests running at once in several processes never
// share one.
class UniqueScratchFolder
{
public:
    UniqueScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("sorvelin-export-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~UniqueScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& get() const { return folder; }

    UniqueScratchFolder (const UniqueScratchFolder&) = delete;
    UniqueScratchFolder& operator= (const UniqueScratchFolder&) = delete;

private:
    juce::File folder;
};

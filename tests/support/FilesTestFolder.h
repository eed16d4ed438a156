#pragma once
#include <juce_core/juce_core.h>

// A folder of its own in the temporary folder, deleted with its contents when the object goes.
// Its name is random, so tests running in parallel processes never share one.
class FilesTestFolder
{
public:
    FilesTestFolder() : folder (juce::File::createTempFile ("-sorvelin-files")) { folder.createDirectory(); }
    ~FilesTestFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& get() const { return folder; }

    FilesTestFolder (const FilesTestFolder&) = delete;
    FilesTestFolder& operator= (const FilesTestFolder&) = delete;

private:
    juce::File folder;
};

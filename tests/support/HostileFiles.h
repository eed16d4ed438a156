#pragma once
#include <juce_core/juce_core.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Inputs that once hung or crashed the program, made where a test needs them: special files
// in place of the files it reads, and XML nested deeper than its parser survives.
namespace hostile
{
// A FIFO at the path: a reader that opens it waits for a writer that never comes.
inline bool makeFifo (const juce::File& file)
{
    file.deleteFile();
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

// A symbolic link to /dev/zero at the path: a reader that reads it to its end never ends.
inline bool linkToZeros (const juce::File& file)
{
    file.deleteFile();
    return juce::File ("/dev/zero").createSymbolicLink (file, true);
}

// A file of `bytes` bytes that takes no room on the disk (a hole, read back as zeros).
inline bool makeSparse (const juce::File& file, juce::int64 bytes)
{
    file.deleteFile();
    if (! file.create())
        return false;
    return ::truncate (file.getFullPathName().toRawUTF8(), (off_t) bytes) == 0;
}

// `levels` elements of the tag, each inside the last, closed again.
inline juce::String nestedXml (int levels, const juce::String& tag = "a")
{
    juce::MemoryOutputStream text;
    for (int i = 0; i < levels; ++i)
        text << "<" << tag << ">";
    for (int i = 0; i < levels; ++i)
        text << "</" << tag << ">";
    return text.toUTF8();
}

// A plugin slot entry of a song or voice whose description nests `levels` elements deep:
// XML inside the JSON, which the framework's XML parser ran out of stack on.
inline juce::var deepPluginEntry (int levels = 30000)
{
    juce::MemoryOutputStream deep;
    deep << "<PLUGIN name=\"Deep\" uniqueId=\"1\">";
    for (int i = 0; i < levels; ++i)
        deep << "<a>";
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("plugin", deep.toUTF8());
    entry->setProperty ("state", "");
    return juce::var (entry);
}

// The process's resident memory at its highest so far, in megabytes.
inline double peakMegabytes()
{
    struct rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}
} // namespace hostile

#pragma once
#include <cstddef>
#include <cstdint>
#include <juce_core/juce_core.h>

// The program's readers as coverage-guided fuzz targets: each takes one input as its reader
// would take a file and checks what a reader must never do (crash, hang, give a sound or a
// setting outside its bounds). Built as libFuzzer programs with the SORVELIN_FUZZ option;
// their seed corpora also run as ordinary tests.
namespace fuzz
{
struct Target
{
    const char* name;
    int (*run) (const uint8_t* data, size_t size);
};

// Every target: "project", "voice", "midi", "scala", "json", "release-list" (the update
// check's reading of a release server's answer) and one per kind of sound file
// ("sound-wav", "sound-aiff", "sound-flac", "sound-ogg", "sound-mp3", "sound-m4a").
const std::vector<Target>& targets();

// The target of that name, or null.
const Target* findTarget (const juce::String& name);

// A scratch file of this process with the given extension, holding the bytes.
juce::File scratchInput (const juce::String& extension, const uint8_t* data, size_t size);
} // namespace fuzz

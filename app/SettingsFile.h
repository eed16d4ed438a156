#pragma once
#include <juce_data_structures/juce_data_structures.h>
#include <memory>

// The program's settings file, opened so that the framework never reads what it cannot
// take: it reads the file whole, from a blocking open, and parses it and every value in it
// as XML. A path that names anything but a regular file of a settings file's size (a FIFO
// would hold the start for good, /dev/zero would fill the memory), a file in the
// framework's binary forms (which it would unpack to any size) or XML nested deeper than
// XML the program reads is skipped: the program starts with its default settings, keeps
// them for this run only and leaves the file as it is. From a file that is read, values
// whose text nests too deep to be parsed again are dropped. Message thread.
std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::File& file, juce::PropertiesFile::Options options);

/*
 * Screens the raw bytes of a settings file before the framework may open it, then screens each
 * value of the set it loaded. A refused file yields an object tied to no file, so the caller gets
 * a usable PropertiesFile either way.
 */
#include "app/SettingsFile.h"
#include "model/XmlText.h"
#include "platform/FileKinds.h"

namespace
{
// The settings hold a few dozen values: a few kilobytes.
constexpr size_t largestSettingsFile = (size_t) 4 << 20;

bool isBinaryForm (const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() < 4)
        return false;
    // Read as little-endian, the first byte of the file is the lowest, the same order makeInt
    // packs its characters in.
    const auto mark = (int) juce::ByteOrder::littleEndianInt (bytes.getData());
    return mark == (int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P') || mark == (int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P');
}

bool mayBeRead (const juce::File& file)
{
    juce::MemoryBlock bytes;
    const auto read = readRegularFile (file, largestSettingsFile, bytes);
    if (read == FileRead::notThere)
        return true;   // the first save makes it
    return read == FileRead::done && ! isBinaryForm (bytes) && xmlFileBytesAreSafe (bytes.getData(), bytes.getSize());
}
} // namespace

std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::File& file, juce::PropertiesFile::Options options)
{
    if (! mayBeRead (file))
    {
        options.doNotSave = true;
        return std::make_unique<juce::PropertiesFile> (juce::File(), options);
    }

    auto settings = std::make_unique<juce::PropertiesFile> (file, options);
    // A copy, since removeValue changes the set whose keys are being walked.
    const auto keys = settings->getAllProperties().getAllKeys();
    for (const auto& key : keys)
        if (! xmlNestingIsSafe (settings->getValue (key)))
            settings->removeValue (key);
    return settings;
}

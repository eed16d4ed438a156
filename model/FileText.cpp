/*
 * Loads a file through readRegularFile and hands the bytes on to be decoded; only a complete read
 * reaches the decoder, so a failed one gives empty text and its reason through the optional
 * pointer.
 */
#include "model/FileText.h"
#include <limits>
#include <string>

juce::String textOfFileBytes (const char* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    const bool utf16 = size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
    // The framework calls below take an int length, so a larger size is refused before the casts.
    if (size > (size_t) std::numeric_limits<int>::max())
        return {};
    if (utf16 || juce::CharPointer_UTF8::isValidString (data, (int) size))
        return juce::String::createStringFromData (data, (int) size);

    std::string utf8;
    utf8.reserve (size + size / 4);
    for (size_t i = 0; i < size && bytes[i] != 0; ++i)
    {
        if (bytes[i] < 0x80)
        {
            utf8 += (char) bytes[i];
        }
        else
        {
            // Two UTF-8 bytes hold any value from 0x80 to 0xff: 0xe9 becomes 0xc3 (top two bits)
            // and 0xa9 (low six).
            utf8 += (char) (0xc0 | (bytes[i] >> 6));
            utf8 += (char) (0x80 | (bytes[i] & 0x3f));
        }
    }
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

juce::String readTextFile (const juce::File& file, size_t largest, FileRead* how)
{
    juce::MemoryBlock bytes;
    const auto result = readRegularFile (file, largest, bytes);
    if (how != nullptr)
        *how = result;
    if (result != FileRead::done)
        return {};
    return textOfFileBytes (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

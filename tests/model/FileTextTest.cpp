#include "model/FileText.h"
#include <gtest/gtest.h>

// Bytes of text files as the program reads them: UTF-8 and UTF-16 as the framework reads
// them, anything else one character per byte, so every string built from a file is valid
// UTF-8 (the framework's own strings read past the end of bytes that are not).
TEST (FileText, BytesThatAreNotUtf8AreReadAsLatin1)
{
    struct Case { std::string bytes; const char* text; };
    const Case cases[] = {
        { "plain", "plain" },
        { "Caf\xc3\xa9", "Caf\xc3\xa9" },
        { "Caf\xe9", "Caf\xc3\xa9" },
        { "! seed\xe0\xde\xdf\xae", "! seed\xc3\xa0\xc3\x9e\xc3\x9f\xc2\xae" },
        { std::string ("cut\0off", 7), "cut" },
        { std::string ("\xff\xfe" "a\0b\0", 6), "ab" },
    };
    for (const auto& c : cases)
    {
        const auto text = textOfFileBytes (c.bytes.data(), c.bytes.size());
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));
        EXPECT_EQ (text, juce::String::fromUTF8 (c.text)) << c.text;
    }
}

#include "model/ProjectText.h"

juce::MemoryBlock crLfUtf8 (const juce::String& text)
{
    const char* utf8 = text.toRawUTF8();
    const size_t length = text.getNumBytesAsUTF8();

    juce::MemoryOutputStream out (length + length / 16 + 16);
    size_t runStart = 0;

    for (size_t i = 0; i < length; ++i)
    {
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
        {
            out.write (utf8 + runStart, i - runStart);
            out.writeByte ('\r');
            runStart = i;   // the line feed itself starts the next run
        }
    }

    out.write (utf8 + runStart, length - runStart);
    return out.getMemoryBlock();
}

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    const auto bytes = crLfUtf8 (text);
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    bool written = false;

    {
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (out.openedOk())
        {
            written = out.write (bytes.getData(), bytes.getSize());
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }

    if (! written)
    {
        temp.deleteTemporaryFile();
        return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

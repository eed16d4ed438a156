#include "model/ProjectText.h"

juce::MemoryBlock crLfUtf8 (const juce::String& text)
{
    return crLfUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::MemoryBlock crLfUtf8 (const char* utf8, size_t length)
{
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
    return replaceFileWithUtf8 (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool replaceFileWithUtf8 (const juce::File& target, const char* utf8, size_t length)
{
    const auto bytes = crLfUtf8 (utf8, length);
    return replaceFileWithBytes (target, bytes.getData(), bytes.getSize());
}

bool replaceFileWithBytes (const juce::File& target, const void* data, size_t size)
{
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    bool written = false;

    {
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (out.openedOk())
        {
            written = out.write (data, size);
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

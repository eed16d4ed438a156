/*
 * Finds a name for a copy by probing the folder: each taken name is compared byte for byte with
 * the contents to be copied, and the search ends at an identical file or at a free name. Nothing
 * is created or reserved here, so the copying is left to the caller.
 */
#include "model/FileCopies.h"
#include "platform/FileKinds.h"
#include <cstring>

bool sameFileContents (const juce::File& a, const juce::File& b)
{
    // Only regular files are compared: a FIFO would hold the reader for good.
    if (! isRegularFile (a) || ! isRegularFile (b) || a.getSize() != b.getSize())
        return false;
    juce::FileInputStream inA (a), inB (b);
    if (! inA.openedOk() || ! inB.openedOk())
        return false;
    juce::HeapBlock<char> bufferA (65536), bufferB (65536);
    for (;;)
    {
        const int readA = inA.read (bufferA, 65536), readB = inB.read (bufferB, 65536);
        // The counts are compared first, so memcmp only sees bytes both reads filled; jmax keeps a
        // negative count from turning into a huge size_t.
        if (readA != readB || std::memcmp (bufferA, bufferB, (size_t) juce::jmax (readA, 0)) != 0)
            return false;
        if (readA <= 0)
            return true;
    }
}

CopyPlace copyPlaceIn (const juce::File& folder, const juce::File& source)
{
    return copyPlaceIn (folder, source.getFileName(), source);
}

CopyPlace copyPlaceIn (const juce::File& folder, const juce::String& name, const juce::File& contents)
{
    const auto named = folder.getChildFile (name);
    auto stem = named.getFileNameWithoutExtension();
    int n = 1;
    const int open = stem.lastIndexOfChar ('(');
    // "Kick(2)" has its bracket at 4 and length 7, so n becomes 2, the stem "Kick", and the next
    // name tried "Kick(3)". "Kick()" fails the length test and keeps its brackets.
    if (open > 0 && stem.endsWithChar (')') && stem.substring (open + 1, stem.length() - 1).containsOnly ("0123456789")
        && stem.length() - open > 2)
    {
        n = stem.substring (open + 1, stem.length() - 1).getIntValue();
        stem = stem.substring (0, open);
    }

    CopyPlace place { named };
    while (place.file.exists())
    {
        if (place.file.existsAsFile() && sameFileContents (contents, place.file))
        {
            place.alreadyThere = true;
            break;
        }
        place.file = folder.getChildFile (stem + "(" + juce::String (++n) + ")" + named.getFileExtension());
    }
    return place;
}

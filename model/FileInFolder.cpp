/*
 * Screens a path twice: first its text, then the file it reaches on disk, because a link inside
 * the folder can lead out of it though the path looks harmless.
 */
#include "model/FileInFolder.h"
#include "platform/FileKinds.h"

bool isAnyAbsolutePath (const juce::String& path)
{
    const bool drive = path.length() >= 3 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':'
                       && (path[2] == '\\' || path[2] == '/');
    return drive || path.startsWith ("\\\\") || juce::File::isAbsolutePath (path);
}

juce::File fileInFolder (const juce::File& folder, const juce::String& relativePath)
{
    if (folder == juce::File() || relativePath.isEmpty() || isAnyAbsolutePath (relativePath))
        return {};

    // Must come before the split: "a\..\b" then yields the part ".." and is refused, even where a
    // backslash is an ordinary name character.
    const auto path = relativePath.replaceCharacter ('\\', '/');
    if (juce::StringArray::fromTokens (path, "/", {}).contains (".."))
        return {};

    const auto candidate = folder.getChildFile (path);
    return liesInFolder (folder, candidate) ? candidate : juce::File();
}

bool liesInFolder (const juce::File& folder, const juce::File& file)
{
    const auto real = resolvedFile (file);
    const auto realFolder = resolvedFile (folder);
    return real != juce::File() && realFolder != juce::File() && real.isAChildOf (realFolder) && isRegularFile (real);
}

#include "platform/FileKinds.h"
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

bool isRegularFile (const juce::File& file)
{
    struct stat info;
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::File resolvedFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return {};
    char resolved[PATH_MAX];
    if (::realpath (path.toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::File (juce::String::fromUTF8 (resolved));
}

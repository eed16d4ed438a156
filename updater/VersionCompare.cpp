/*
 * Compares versions as numbers from left to right; the first part that differs decides.
 */
#include "updater/VersionCompare.h"

int compareVersions (const juce::String& a, const juce::String& b)
{
    auto split = [] (const juce::String& text)
    {
        juce::StringArray parts;
        if (text.trim().isNotEmpty())
            parts.addTokens (text.trim(), ".", {});
        return parts;
    };
    const auto left = split (a), right = split (b);

    for (int i = 0; i < juce::jmax (left.size(), right.size()); ++i)
    {
        // An index past the end gives an empty string, read as 0: for 1.2 against 1.2.1, the third
        // parts are 0 and 1, giving -1.
        const auto x = left[i].getLargeIntValue(), y = right[i].getLargeIntValue();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

#include "updater/InstallerDigest.h"
#include <juce_cryptography/juce_cryptography.h>

std::optional<juce::String> fileSha256 (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;
    const auto length = in.getTotalLength();
    juce::SHA256 digest (in);
    // A read that stopped early would describe a shorter file.
    if (in.getPosition() != length)
        return std::nullopt;
    return digest.toHexString().toLowerCase();
}

bool isSha256Text (const juce::String& text)
{
    return text.length() == 64 && text.containsOnly ("0123456789abcdefABCDEF");
}

bool matchesSha256 (const juce::File& file, const juce::String& expected)
{
    if (! isSha256Text (expected))
        return false;
    const auto actual = fileSha256 (file);
    return actual.has_value() && actual->equalsIgnoreCase (expected);
}

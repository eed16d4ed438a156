/*
 * Hashes a file piece by piece and compares the result with an expected digest, giving up between
 * pieces when asked to. The stop question reaches the hash through a stream wrapper that pretends
 * the file has ended, so fileSha256 checks afterwards how far the file was really read.
 */
#include "updater/InstallerDigest.h"
#include <juce_cryptography/juce_cryptography.h>

namespace
{
// A file's bytes that end early once the job is to stop.
struct StoppableInput : juce::InputStream
{
    StoppableInput (juce::InputStream& from, const StopQuestion& stopQuestion) : source (from), stop (stopQuestion) {}
    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    // Zero bytes tell the hash that the input is over. `stop` is tested before it is called,
    // because calling an empty std::function throws.
    int read (void* buffer, int bytes) override { return stop && stop() ? 0 : source.read (buffer, bytes); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }

    // Both are references, so the wrapper must not outlive the stream or the question.
    juce::InputStream& source;
    const StopQuestion& stop;
};
} // namespace

std::optional<juce::String> fileSha256 (const juce::File& file, const StopQuestion& stop)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;
    const auto length = in.getTotalLength();
    StoppableInput pieces (in, stop);
    juce::SHA256 digest (pieces);
    // A read that stopped early would describe a shorter file.
    if (in.getPosition() != length)
        return std::nullopt;
    return digest.toHexString().toLowerCase();
}

bool isSha256Text (const juce::String& text)
{
    return text.length() == 64 && text.containsOnly ("0123456789abcdefABCDEF");
}

bool matchesSha256 (const juce::File& file, const juce::String& expected, const StopQuestion& stop)
{
    // A missing or malformed digest is refused before the file is read.
    if (! isSha256Text (expected))
        return false;
    const auto actual = fileSha256 (file, stop);
    return actual.has_value() && actual->equalsIgnoreCase (expected);
}

#pragma once
#include <juce_core/juce_core.h>

// One published release as the release list describes it: a plain value, copied whole
// between threads and into queued calls.
struct ReleaseInfo
{
    juce::String version;      // "tag_name" without blanks and leading v or V
    juce::String notes;        // "body", line ends made LF
    juce::String pageUrl;      // "html_url", the release's web page
    // The installer asset; all empty (size 0) when the release has none for this system.
    juce::String assetName;
    juce::String downloadUrl;
    juce::String sha256;       // hexadecimal, as the list gave it
    juce::int64 size = 0;
};

// A text of the release list as a title or message shows it: at most `limit` characters,
// a longer one cut and ended with "...". A list may hold a version or a name of any
// length; a window holds a line.
inline juce::String shownReleaseText (const juce::String& text, int limit)
{
    return text.length() > limit ? text.substring (0, limit) + "..." : text;
}

// The version and the installer's name as windows show them.
inline juce::String shownVersion (const ReleaseInfo& release) { return shownReleaseText (release.version, 32); }
inline juce::String shownAssetName (const ReleaseInfo& release) { return shownReleaseText (release.assetName, 128); }

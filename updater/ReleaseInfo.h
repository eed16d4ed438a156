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

#pragma once
#include <optional>
#include "updater/ReleaseInfo.h"

// What the end of a release check leads to.
enum class UpdateOutcome
{
    nothing,          // stay silent
    failureBox,       // a warning "Updates" with the check's error
    latestBox,        // "This is the latest Sorvelin (...)."
    startDownload,    // "--update": straight to the download, no question
    updateDialog      // offer the newer release
};

// The facts the decision weighs, gathered on the message thread.
struct UpdateFacts
{
    std::optional<ReleaseInfo> release;   // none when the check failed
    bool automatic = false;               // the start-up check, quiet unless there is news
    juce::String runningVersion;
    juce::String skipVersion;             // the settings' "skipVersion", empty without one
    bool installWithoutAsking = false;    // "--update"
    bool installedCopy = false;           // "MANIFEST.txt" beside the program
};

// The decision alone, free of windows and threads. An automatic check says nothing about
// failures, an up-to-date program or the version the user chose to skip; "--update"
// downloads at once only for an installed copy and a release with an installer.
UpdateOutcome decideUpdate (const UpdateFacts& facts);

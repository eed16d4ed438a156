#pragma once
#include <juce_core/juce_core.h>
#include <memory>

// The latest-release query of the program's repository, or $SORVELIN_UPDATE_URL when that
// is set and not empty; read anew for every check.
juce::String releaseListUrl();

// Whether the updater may fetch from this address: https, or plain http to this computer
// itself (127.x.x.x, ::1 or localhost), which only a test server uses.
bool isAllowedUpdateAddress (const juce::String& address);

// Opens a GET request with "User-Agent: Sorvelin/<version>" (and the GitHub JSON Accept
// header when `acceptJson`), following up to 10 redirects, each of which must be an
// allowed address as well. `status` gets the HTTP status of the last answer (0 when none
// came). Nothing when no connection could be made, the address is not allowed, or the
// redirects ran out.
std::unique_ptr<juce::InputStream> openUpdateStream (const juce::String& address, int& status, int timeoutMs, bool acceptJson);

#include "updater/UpdateStream.h"

namespace
{
constexpr const char* builtInReleaseList = "https://api.github.com/repos/sorvelin/sorvelin/releases/latest";
constexpr int maxRedirects = 10;

juce::String hostOf (const juce::String& address)
{
    auto rest = address.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
    rest = rest.fromLastOccurrenceOf ("@", false, false);
    if (rest.startsWith ("["))
        return rest.substring (1).upToFirstOccurrenceOf ("]", false, false);
    return rest.upToFirstOccurrenceOf (":", false, false);
}

// Where a Location header leads from `current`: absolute, from the host's root, or
// beside the current path.
juce::String resolveLocation (const juce::String& current, const juce::String& location)
{
    if (location.contains ("://"))
        return location;
    const auto scheme = current.upToFirstOccurrenceOf ("://", true, false);
    const auto afterScheme = current.fromFirstOccurrenceOf ("://", false, false);
    const auto origin = scheme + afterScheme.upToFirstOccurrenceOf ("/", false, false);
    if (location.startsWith ("//"))
        return current.upToFirstOccurrenceOf ("//", false, false) + location;
    if (location.startsWith ("/"))
        return origin + location;
    const auto path = current.upToFirstOccurrenceOf ("?", false, false);
    return path.upToLastOccurrenceOf ("/", true, false) + location;
}

bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
} // namespace

juce::String releaseListUrl()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("SORVELIN_UPDATE_URL", {});
    return fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (builtInReleaseList);
}

bool isAllowedUpdateAddress (const juce::String& address)
{
    if (address.startsWithIgnoreCase ("https://"))
        return hostOf (address).isNotEmpty();
    if (! address.startsWithIgnoreCase ("http://"))
        return false;
    // Plain http carries no proof of the server, so the host must be this computer beyond
    // doubt: no user part or odd characters that another parser might read differently.
    const auto authority = address.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
    if (authority.containsAnyOf ("@\\?#%"))
        return false;
    const auto host = hostOf (address).toLowerCase();
    return host == "localhost" || host == "::1" || (host.startsWith ("127.") && host.containsOnly ("0123456789."));
}

UpdateStream::UpdateStream (juce::Thread& thread) : owner (thread)
{
    owner.addListener (this);
    // A signal sent before the listener was in place is not missed.
    if (owner.threadShouldExit())
        exitSignalSent();
}

UpdateStream::~UpdateStream()
{
    // Once removed, no exit signal is still reaching into this object.
    owner.removeListener (this);
}

void UpdateStream::exitSignalSent()
{
    const std::lock_guard<std::mutex> hold (lock);
    brokenOff = true;
    // The reading thread's wait, whatever it waits for, ends at once.
    if (web != nullptr)
        web->breakOff();
}

bool UpdateStream::open (const juce::String& address, int& status, int timeoutMs, bool acceptJson)
{
    juce::StringArray headers { "User-Agent: Sorvelin/" SORVELIN_VERSION };
    if (acceptJson)
        headers.add ("Accept: application/vnd.github+json");

    // Redirects are followed here rather than by the network library, so that every hop
    // is held to the same rule as the first address (no plain http, no local files).
    auto current = address;
    for (int hop = 0; hop <= maxRedirects; ++hop)
    {
        status = 0;
        if (! isAllowedUpdateAddress (current))
            return false;

        WebRequest* request = nullptr;
        {
            const std::lock_guard<std::mutex> hold (lock);
            if (brokenOff)
                return false;
            web = std::make_unique<WebRequest> (current, headers, timeoutMs);
            request = web.get();
        }
        const bool answered = request->start();
        status = request->status();
        if (! answered)
            return false;
        if (! isRedirect (status))
            return true;

        const auto location = request->header ("Location");
        if (location.isEmpty())
            return true;
        current = resolveLocation (current, location);
    }
    return false;
}

int UpdateStream::read (void* buffer, int bytes)
{
    return web != nullptr ? web->read (buffer, bytes) : 0;
}

juce::int64 UpdateStream::announcedLength()
{
    return web != nullptr ? web->announcedLength() : -1;
}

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

std::unique_ptr<juce::InputStream> openUpdateStream (const juce::String& address, int& status, int timeoutMs, bool acceptJson)
{
    juce::String headers = "User-Agent: Sorvelin/" SORVELIN_VERSION;
    if (acceptJson)
        headers << "\r\nAccept: application/vnd.github+json";

    // Redirects are followed here rather than by the network library, so that every hop
    // is held to the same rule as the first address (no plain http, no local files).
    auto current = address;
    for (int hop = 0; hop <= maxRedirects; ++hop)
    {
        status = 0;
        if (! isAllowedUpdateAddress (current))
            return nullptr;

        juce::StringPairArray responseHeaders;
        auto stream = juce::URL (current).createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                                 .withExtraHeaders (headers)
                                                                 .withConnectionTimeoutMs (timeoutMs)
                                                                 .withNumRedirectsToFollow (0)
                                                                 .withStatusCode (&status)
                                                                 .withResponseHeaders (&responseHeaders));
        if (! isRedirect (status))
            return stream;

        const auto location = responseHeaders.getValue ("Location", {}).trim();
        if (location.isEmpty())
            return stream;
        current = resolveLocation (current, location);
    }
    return nullptr;
}

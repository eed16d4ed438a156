/*
 * Turns the server's answer into a ReleaseInfo in two steps: readReleaseList limits the size and
 * parses the JSON, and parseReleaseInfo picks out the fields. Only the version is required; a
 * release without a matching installer still succeeds, with its asset fields empty.
 */
#include "updater/ReleaseParsing.h"
#include "model/JsonText.h"
#include "platform/UpdateFolders.h"

std::optional<ReleaseInfo> parseReleaseInfo (const juce::var& answer, juce::String& error)
{
    ReleaseInfo release;
    // " v0.1.18 " becomes "0.1.18", while "v1.2-beta" keeps its letters and is refused by the next
    // test.
    release.version = answer["tag_name"].toString().trim().trimCharactersAtStart ("vV");
    if (release.version.isEmpty() || ! release.version.containsOnly ("0123456789."))
    {
        error = noVersionError;
        return std::nullopt;
    }

    release.notes = answer["body"].toString().replace ("\r\n", "\n").trim();
    release.pageUrl = answer["html_url"].toString();

    const auto suffix = installerFileSuffix();
    if (const auto* assets = answer["assets"].getArray())
    {
        for (const auto& asset : *assets)
        {
            const auto name = asset["name"].toString();
            if (! name.startsWith ("Sorvelin-Setup-") || ! name.endsWithIgnoreCase (suffix))
                continue;

            // A digest belongs to the file it describes: taking it from an earlier asset
            // than the name and address would refuse every download as not intact.
            release.assetName = name;
            release.downloadUrl = asset["browser_download_url"].toString();
            // A size missing from the list reads as 0, which the download takes as unknown.
            release.size = (juce::int64) asset["size"];
            const auto digest = asset["digest"].toString();
            // "sha256:ab12" gives "ab12"; another prefix or none gives an empty text, which
            // matchesSha256 refuses once the file has arrived.
            release.sha256 = digest.startsWith ("sha256:") ? digest.fromFirstOccurrenceOf (":", false, false).trim()
                                                           : juce::String();
        }
    }

    error.clear();
    return release;
}

std::optional<ReleaseInfo> readReleaseList (const char* body, size_t size, juce::String& error)
{
    if (size > maxReleaseListBytes)
    {
        error = noVersionError;
        return std::nullopt;
    }
    return parseReleaseInfo (parseJsonUtf8 (body, size), error);
}

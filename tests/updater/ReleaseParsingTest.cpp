/*
 * Checks how a release answer becomes a ReleaseInfo, with no server or window involved.
 * parseReleaseInfo gets JSON that is already parsed and picks out version, notes, page and
 * installer; readReleaseList gets raw bytes and also has to refuse bodies that are too long or
 * nested too deeply. Both report failure in the same way, by an empty optional together with an
 * error text.
 */
#include <iostream>
#include <gtest/gtest.h>
#include "updater/ReleaseParsing.h"

namespace
{
// Malformed text comes back from juce::JSON::parse as a void value, so "not json" still reaches
// the code under test.
juce::var parse (const juce::String& json) { return juce::JSON::parse (json); }

juce::String asset (const juce::String& name, const juce::String& url, int size, const juce::String& digest)
{
    // The values go in unescaped, so they must hold no quotes or backslashes. An empty digest
    // leaves the key out altogether instead of writing an empty one.
    return "{\"name\":\"" + name + "\",\"browser_download_url\":\"" + url + "\",\"size\":" + juce::String (size)
         + (digest.isNotEmpty() ? ",\"digest\":\"" + digest + "\"" : juce::String()) + "}";
}
} // namespace

TEST (ReleaseParsing, TagsBecomeVersionsOrTheVersionError)
{
    struct Case { const char* tag; const char* version; };
    // Outer blanks and leading v's of either case are dropped, so "vv3" gives "3". What is left
    // has to be a plain dotted number: "1.2.3-beta" is refused whole, not cut to "1.2.3", and "v"
    // leaves nothing.
    const Case cases[] = { { " v1.2.3 ", "1.2.3" }, { "V2.0", "2.0" }, { "vv3", "3" }, { "1.2.3-beta", nullptr },
                           { "", nullptr }, { "latest", nullptr }, { "v", nullptr } };
    for (const auto& c : cases)
    {
        // Starting from a text shows that success clears the error and failure replaces it; an
        // empty start would hide a parser that never touches it.
        juce::String error = "unchanged";
        const auto release = parseReleaseInfo (parse ("{\"tag_name\":\"" + juce::String (c.tag) + "\",\"body\":\"x\"}"), error);
        if (c.version == nullptr)
        {
            EXPECT_FALSE (release.has_value()) << c.tag;
            EXPECT_EQ (error, "The release list did not say which version is the latest.") << c.tag;
        }
        else
        {
            ASSERT_TRUE (release.has_value()) << c.tag;
            EXPECT_EQ (release->version, c.version);
            EXPECT_TRUE (error.isEmpty());
        }
    }

    juce::String error;
    EXPECT_FALSE (parseReleaseInfo (parse ("[1, 2]"), error).has_value()) << "an answer that is no object names no version";
    EXPECT_FALSE (parseReleaseInfo (parse ("not json"), error).has_value());
}

TEST (ReleaseParsing, NotesAndPage)
{
    juce::String error;
    // The \r\n here are JSON escapes that the parser turns into real line ends. Outer blanks are
    // then cut and each CRLF becomes a single LF. Without assets the installer's fields stay empty
    // and its size 0, and that is no error.
    const auto release = parseReleaseInfo (parse (R"({"tag_name":"1.0","body":"  One\r\nTwo\r\n ","html_url":"https://example.org/r"})"), error);
    ASSERT_TRUE (release.has_value());
    EXPECT_EQ (release->notes, "One\nTwo");
    EXPECT_EQ (release->pageUrl, "https://example.org/r");
    EXPECT_TRUE (release->assetName.isEmpty());
    EXPECT_EQ (release->size, 0);
}

TEST (ReleaseParsing, TheInstallerIsTheLastQualifyingAssetWithItsOwnDigest)
{
    // 32 times "ab" makes 64 hex digits, the length of a SHA-256 digest.
    const juce::String hex (juce::String::repeatedString ("ab", 32));
    struct Case
    {
        const char* what;
        juce::String assets;
        const char* name;
        const char* url;
        int size;
        juce::String digest;
    };
    // The name's prefix has to match in letter case while its suffix need not. An unrecognised
    // digest does not refuse the asset; it only leaves sha256 empty. The last qualifying asset
    // replaces all four fields: in the row with two of them the second has no digest, and if the
    // first one's stayed, the second file would be held against the wrong digest.
    const Case cases[] = {
        { "the prefix in lower case is refused", asset ("sorvelin-setup-1.0.run", "https://a/1", 5, "sha256:" + hex), "", "", 0, "" },
        { "the suffix in any letter case", asset ("Sorvelin-Setup-1.0.RUN", "https://a/2", 6, "sha256:" + hex), "Sorvelin-Setup-1.0.RUN", "https://a/2", 6, hex },
        { "a zip is refused", asset ("Sorvelin-Setup-1.0.zip", "https://a/3", 7, "sha256:" + hex), "", "", 0, "" },
        { "another system's installer is refused", asset ("Sorvelin-Setup-1.0.exe", "https://a/3", 7, "sha256:" + hex), "", "", 0, "" },
        { "a digest prefix in capitals is not taken", asset ("Sorvelin-Setup-1.0.run", "https://a/4", 8, "SHA256:" + hex), "Sorvelin-Setup-1.0.run", "https://a/4", 8, "" },
        { "a blank after the prefix is trimmed", asset ("Sorvelin-Setup-1.0.run", "https://a/5", 9, "sha256: " + hex.toUpperCase()), "Sorvelin-Setup-1.0.run", "https://a/5", 9, hex.toUpperCase() },
        { "two qualifying assets: all four from the second",
          asset ("Sorvelin-Setup-1.0.run", "https://a/first", 10, "sha256:" + hex) + "," + asset ("Sorvelin-Setup-1.0-b.run", "https://a/second", 11, ""),
          "Sorvelin-Setup-1.0-b.run", "https://a/second", 11, "" },
        { "a later asset that does not qualify changes nothing",
          asset ("Sorvelin-Setup-1.0.run", "https://a/6", 12, "sha256:" + hex) + "," + asset ("Notes.txt", "https://a/7", 13, "sha256:00"),
          "Sorvelin-Setup-1.0.run", "https://a/6", 12, hex },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        const auto release = parseReleaseInfo (parse ("{\"tag_name\":\"1.0\",\"assets\":[" + c.assets + "]}"), error);
        ASSERT_TRUE (release.has_value()) << c.what;
        EXPECT_EQ (release->assetName, c.name) << c.what;
        EXPECT_EQ (release->downloadUrl, c.url) << c.what;
        EXPECT_EQ (release->size, c.size) << c.what;
        // The digest keeps the letter case it came in, so code that compares it cannot count on
        // lower case.
        EXPECT_EQ (release->sha256, c.digest) << c.what;
    }
}

TEST (ReleaseParsing, TheBodyOfAnAnswerIsReadByTheGuardedReaderUpToItsLimit)
{
    const std::string release ("{\"tag_name\": \"v2.5\", \"body\": \"Faster.\"}");
    // Trailing blanks keep the JSON valid, so the two bodies around the limit differ in length
    // alone. The size must not be below that of the release text, or the unsigned subtraction
    // wraps around.
    const auto padded = [&] (size_t size) { return release + std::string (size - release.size(), ' '); };
    struct Case { const char* what; std::string body; const char* version; };
    // The limit itself is still accepted and one byte more is refused. The deeply nested bodies
    // could exhaust the stack of a parser that calls itself for each level. The balanced one is
    // well-formed and names a version, so broken JSON is not why it has to be refused.
    const Case cases[] = {
        { "a list", release, "2.5" },
        { "a list just at the limit", padded (maxReleaseListBytes), "2.5" },
        { "one byte longer", padded (maxReleaseListBytes + 1), nullptr },
        { "60,000 brackets", std::string (60000, '['), nullptr },
        { "objects nested 30,000 deep", [] { std::string s; for (int i = 0; i < 30000; ++i) s += "{\"a\":"; return s; }(), nullptr },
        { "a list nested deep inside", "{\"tag_name\": \"2.5\", \"assets\": " + std::string (60000, '[') + std::string (60000, ']') + "}", nullptr },
        { "nothing", "", nullptr },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto read = readReleaseList (c.body.data(), c.body.size(), error);
        const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
        // The time is printed but not tested, so a slow machine does not fail here.
        std::cout << "[ measured ] reading " << c.what << ": " << ms << " ms" << std::endl;
        if (c.version == nullptr)
        {
            EXPECT_FALSE (read.has_value()) << c.what;
            EXPECT_EQ (error, noVersionError) << c.what;
        }
        else
        {
            ASSERT_TRUE (read.has_value()) << c.what;
            EXPECT_EQ (read->version, c.version) << c.what;
        }
    }
}

// The small rules around an update: where it may fetch from, the notes the dialog shows,
// whether this copy may update itself, and the digest check.
#include <gtest/gtest.h>
#include "tests/support/TestSoundFiles.h"
#include "updater/InstalledCopy.h"
#include "updater/InstallerDigest.h"
#include "updater/UpdateDialog.h"
#include "updater/UpdateStream.h"

TEST (UpdateStream, OnlyHttpsOrPlainHttpToThisComputer)
{
    struct Case { const char* address; bool allowed; };
    const Case cases[] = { { "https://api.github.com/repos/a/b/releases/latest", true },
                           { "HTTPS://example.org/x", true },
                           { "http://127.0.0.1:8080/x", true },
                           { "http://127.1.2.3/x", true },
                           { "http://localhost:99/x", true },
                           { "http://[::1]:99/x", true },
                           { "http://example.org/x", false },
                           { "http://127.0.0.1.example.org/x", false },
                           { "http://user@example.org/x", false },
                           { "http://127.0.0.1@example.org/x", false },
                           { "file:///etc/passwd", false },
                           { "ftp://example.org/x", false },
                           { "https://", false },
                           { "", false } };
    for (const auto& c : cases)
        EXPECT_EQ (isAllowedUpdateAddress (c.address), c.allowed) << c.address;
}

TEST (UpdateStream, TheAddressComesFromTheEnvironmentUnlessEmpty)
{
    setenv ("SORVELIN_UPDATE_URL", "http://127.0.0.1:1/list", 1);
    EXPECT_EQ (releaseListUrl(), "http://127.0.0.1:1/list");
    // Set but empty has to act like not set at all, which the unsetenv below checks separately.
    // The variable belongs to the whole process, so removing it also keeps it from later tests.
    setenv ("SORVELIN_UPDATE_URL", "", 1);
    EXPECT_TRUE (releaseListUrl().startsWith ("https://api.github.com/repos/")) << releaseListUrl();
    unsetenv ("SORVELIN_UPDATE_URL");
    EXPECT_TRUE (releaseListUrl().startsWith ("https://"));
}

TEST (DialogNotes, AreShownWholeUpTo1500Characters)
{
    // 1500 characters but 3000 bytes, so a limit counted in bytes would cut this text.
    const auto exact = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 1500);   // é, two bytes each
    EXPECT_EQ (dialogNotesText (exact), exact);
    // One character over, 1501 in all: the z is dropped and " ..." added, so the shown text is
    // longer than the limit by those four characters.
    const auto longer = exact + "z";
    EXPECT_EQ (dialogNotesText (longer), exact + " ...");
    EXPECT_EQ (dialogNotesText (""), "(no notes with this one)");
}

TEST (InstalledCopy, OnlyAManifestFileMarksAnInstalledCopy)
{
    testsound::ScratchFolder scratch;
    juce::String reason;
    EXPECT_FALSE (isInstalledCopy (scratch.get(), reason));
    EXPECT_EQ (reason, "This copy of Sorvelin was not installed with Sorvelin's installer, so it cannot update itself.");

    scratch.file ("MANIFEST.txt").createDirectory();
    // Cleared before each call, so that text left from the last one cannot pass for a new reason,
    // and so that success can be seen to write none.
    reason.clear();
    EXPECT_FALSE (isInstalledCopy (scratch.get(), reason)) << "a folder of that name is no marker";
    EXPECT_TRUE (reason.isNotEmpty());

    // The folder has to go first, or the file could not take its name. The file is empty, so its
    // existence counts and not its content.
    scratch.file ("MANIFEST.txt").deleteRecursively();
    scratch.file ("MANIFEST.txt").replaceWithText ("");
    reason.clear();
    EXPECT_TRUE (isInstalledCopy (scratch.get(), reason));
    EXPECT_TRUE (reason.isEmpty());
}

TEST (InstallerDigest, ADigestIsSixtyFourHexDigitsOfAFileThatCouldBeRead)
{
    testsound::ScratchFolder scratch;
    const auto file = scratch.file ("installer.run");
    file.replaceWithText ("abc");
    // The SHA-256 of "abc".
    const juce::String abc ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ (fileSha256 (file), abc);
    // The callback asks whether to stop; answering true gives no digest, even for a readable file.
    EXPECT_FALSE (fileSha256 (file, [] { return true; }).has_value()) << "a digest broken off is none";
    EXPECT_TRUE (matchesSha256 (file, abc.toUpperCase()));
    // 63 digits: a digest with its first digit missing must not match on the rest.
    EXPECT_FALSE (matchesSha256 (file, abc.substring (1)));
    EXPECT_FALSE (matchesSha256 (file, ""));

    // An unreadable file is never taken for one whose digest is all zeros.
    const auto zeros = juce::String::repeatedString ("0", 64);
    EXPECT_FALSE (fileSha256 (scratch.file ("missing.run")).has_value());
    EXPECT_FALSE (matchesSha256 (scratch.file ("missing.run"), zeros));
    EXPECT_FALSE (matchesSha256 (scratch.get(), zeros)) << "a folder";
    // The right length, but g is no hex digit.
    EXPECT_FALSE (isSha256Text (juce::String::repeatedString ("g", 64)));
    // Sixty-four zeros are well formed, so the refusals above come from the failed read and not
    // from the text.
    EXPECT_TRUE (isSha256Text (zeros));
}

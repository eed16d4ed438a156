#include "model/ProjectText.h"
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
struct TempDir
{
    juce::File dir = juce::File::createTempFile ("projecttext");
    TempDir() { dir.createDirectory(); }
    ~TempDir() { dir.deleteRecursively(); }
};

juce::String bytesOf (const juce::MemoryBlock& b) { return juce::String::fromUTF8 ((const char*) b.getData(), (int) b.getSize()); }

// Limits the size of any file this process writes, as a full disk would, while it lives.
struct FileSizeLimit
{
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;

    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }
};
} // namespace

TEST (ProjectText, LineFeedsBecomeCrLfOnce)
{
    const std::pair<const char*, const char*> cases[] {
        { "a\nb", "a\r\nb" },
        { "a\r\nb\n", "a\r\nb\r\n" },
        { "\n\n", "\r\n\r\n" },
        { "\r\r\n", "\r\r\n" },
        { "", "" },
        { "no line", "no line" },
    };
    for (auto [in, out] : cases)
        EXPECT_EQ (bytesOf (crLfUtf8 (in)), juce::String (out)) << in;

    const auto umlaut = juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e\n");
    const auto block = crLfUtf8 (umlaut);
    EXPECT_EQ (block.getSize(), 9u);   // no byte-order mark, two bytes per umlaut
    EXPECT_EQ (bytesOf (block), umlaut.replace ("\n", "\r\n"));
}

TEST (ProjectText, ReplacesTheTargetWhole)
{
    TempDir temp;
    auto file = temp.dir.getChildFile ("song.sorvelin");
    file.replaceWithText (juce::String::repeatedString ("old text ", 1000));

    ASSERT_TRUE (replaceFileWithText (file, "{\n  \"a\": 1\n}"));
    EXPECT_EQ (file.loadFileAsString(), "{\r\n  \"a\": 1\r\n}");
    EXPECT_EQ (temp.dir.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);   // no temporary file left
}

// A save that cannot be written in full (the disk full, the folder not writable) reports
// failure and leaves the file as it was, with no temporary file left beside it.
TEST (ProjectText, AFailedWriteLeavesThePreviousFile)
{
    TempDir temp;
    auto file = temp.dir.getChildFile ("song.sorvelin");
    ASSERT_TRUE (replaceFileWithText (file, "previous\n"));
    const auto bigText = juce::String::repeatedString ("0123456789\n", 10000);

    {
        FileSizeLimit limit (20000);
        EXPECT_FALSE (replaceFileWithText (file, bigText));
    }
    EXPECT_EQ (file.loadFileAsString(), "previous\r\n");
    EXPECT_EQ (temp.dir.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    if (geteuid() != 0)   // the superuser writes into read-only folders
    {
        temp.dir.setReadOnly (true, false);
        EXPECT_FALSE (replaceFileWithText (file, bigText));
        temp.dir.setReadOnly (false, false);
        EXPECT_EQ (file.loadFileAsString(), "previous\r\n");
    }

    EXPECT_FALSE (replaceFileWithText (temp.dir.getChildFile ("missing folder/x.sorvelin"), "x"));
}

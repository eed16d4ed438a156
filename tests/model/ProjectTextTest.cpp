#include "model/ProjectText.h"
#include "platform/WriterLock.h"
#include <gtest/gtest.h>
#include "tests/support/FileSizeLimit.h"
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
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

// Saving over a symbolic link writes the file it points to and keeps the link, as editors do.
TEST (ProjectText, SavingThroughALinkReplacesTheFileItPointsTo)
{
    TempDir t;
    const auto real = t.dir.getChildFile ("real").getChildFile ("song.sorvelin");
    real.getParentDirectory().createDirectory();
    ASSERT_TRUE (real.replaceWithText ("old"));
    const auto link = t.dir.getChildFile ("song link.sorvelin");
    const auto second = t.dir.getChildFile ("second link.sorvelin");
    ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("song link.sorvelin", second.getFullPathName().toRawUTF8()), 0);   // a chain, relative

    ASSERT_TRUE (replaceFileWithText (link, "new\n"));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (real.loadFileAsString(), "new\r\n");
    ASSERT_TRUE (replaceFileWithText (second, "newer"));
    EXPECT_TRUE (second.isSymbolicLink() && link.isSymbolicLink());
    EXPECT_EQ (real.loadFileAsString(), "newer");

    // A link into a folder that does not exist fails, and keeps the link.
    const auto dangling = t.dir.getChildFile ("dangling.sorvelin");
    ASSERT_EQ (::symlink ("no such folder/song.sorvelin", dangling.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (replaceFileWithText (dangling, "text"));
    EXPECT_TRUE (dangling.isSymbolicLink());
}

// A save killed part way leaves its one hidden file; the next good save of the same target
// reuses it and leaves no temporary file at all, older leftovers included.
TEST (ProjectText, ACutShortSaveLeavesNothingOnceTheNextSaveSucceeds)
{
    TempDir t;
    const auto target = t.dir.getChildFile ("song.sorvelin");
    ASSERT_TRUE (replaceFileWithText (target, "first"));
    t.dir.getChildFile (".song_temp1a2b3c4d.sorvelin").replaceWithText ("left by an older save");
    t.dir.getChildFile (".other_temp1a2b3c4d.sorvelin").replaceWithText ("another project's");

    // A child process killed while it writes a long text.
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        const auto text = juce::String::repeatedString ("0123456789\n", 20 << 20);
        replaceFileWithText (target, text);
        ::_exit (0);
    }
    // Killed once its hidden file is being written (a loaded machine may take a while to
    // make the text and start).
    const auto saving = t.dir.getChildFile (".song.sorvelin.saving");
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (saving.getSize() == 0 && juce::Time::getMillisecondCounter() < deadline)
        ::usleep (5000);
    ::kill (child, SIGKILL);
    int status = 0;
    ::waitpid (child, &status, 0);
    ASSERT_TRUE (saving.existsAsFile()) << "the cut-short save left its hidden file";
    EXPECT_EQ (target.loadFileAsString(), "first");

    ASSERT_TRUE (replaceFileWithText (target, "second"));
    EXPECT_EQ (target.loadFileAsString(), "second");
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (t.dir, false, "*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), ".other_temp1a2b3c4d.sorvelin,song.sorvelin");
}

// The hidden files of saves cut short (killed) stayed until their own project was saved
// again: any save into the folder now removes them, only those named after the program's
// kinds of file, and never one that a save under way holds.
TEST (ProjectText, LeftoversOfCutShortSavesGoWithTheNextSaveInTheirFolder)
{
    TempDir t;
    for (const auto* name : { ".Riff.sorvelin.saving", ".Kit.instrument.saving", ".Pad.voice.saving", ".Song.mid.saving",
                              ".take.probe.txt.saving", ".notes.txt.saving", ".saving", "Riff.sorvelin.saving" })
        ASSERT_TRUE (t.dir.getChildFile (name).replaceWithText ("cut short"));
    const auto busy = t.dir.getChildFile (".Busy.sorvelin.saving");
    {
        const WriterLock elsewhere (busy);   // as another copy of the program holds it while it saves
        ASSERT_TRUE (replaceFileWithText (t.dir.getChildFile ("Other.sorvelin"), "saved"));
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (t.dir, false, "*", juce::File::findFiles))
            names.add (entry.getFile().getFileName());
        names.sort (false);
        EXPECT_EQ (names.joinIntoString (","), ".Busy.sorvelin.saving,.notes.txt.saving,.saving,Other.sorvelin,Riff.sorvelin.saving");
    }
    removeStaleSavingFiles (t.dir);
    EXPECT_FALSE (busy.exists()) << "once the save that held it is gone, it is a leftover";
}

// Two copies of the program saving one file (their autosaves share a path): a save never
// takes away the hidden file that the other is still writing, and so never has its own
// half-written file renamed onto the target by the other's finishing save.
TEST (ProjectText, ASaveGivesWayToOneUnderWayOfTheSameFile)
{
    TempDir t;
    const auto target = t.dir.getChildFile ("Song.sorvelin");
    ASSERT_TRUE (replaceFileWithText (target, "first"));
    const auto saving = t.dir.getChildFile (".Song.sorvelin.saving");
    {
        const WriterLock elsewhere (saving);
        {
            juce::FileOutputStream half (saving);   // into the locked file itself
            ASSERT_TRUE (half.writeText ("the other copy's half", false, false, nullptr));
        }
        EXPECT_FALSE (replaceFileWithText (target, "second"));
        EXPECT_EQ (target.loadFileAsString(), "first");
        EXPECT_EQ (saving.loadFileAsString(), "the other copy's half");
    }
    ASSERT_TRUE (replaceFileWithText (target, "second")) << "with that save gone, its file is a leftover";
    EXPECT_EQ (target.loadFileAsString(), "second");
    EXPECT_FALSE (saving.exists());
}

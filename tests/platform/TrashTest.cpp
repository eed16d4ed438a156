/*
 * Bins the same file name twice in a scratch data home, then reads back the stored files and the
 * info text beside them. XDG_DATA_HOME must be set before the first call, or the files would go to
 * the user's own trash.
 */
#include <gtest/gtest.h>
#include "platform/Trash.h"
#include <cstdlib>

TEST (Trash, MovesFilesWithTheirInfoAndNumbersRepeatedNames)
{
    // Supplies only an unused name; the folder is made below.
    juce::TemporaryFile scratchName;
    const auto scratch = scratchName.getFile();
    scratch.createDirectory();
    setenv ("XDG_DATA_HOME", scratch.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (homeTrashFolder(), scratch.getChildFile ("data/Trash"));

    const auto file = scratch.getChildFile ("my sound%.wav");
    for (int i = 0; i < 2; ++i)
    {
        file.replaceWithText ("sound " + juce::String (i));
        ASSERT_TRUE (moveToTrash (file));
        EXPECT_FALSE (file.exists());
    }
    const auto trash = scratch.getChildFile ("data/Trash");
    EXPECT_EQ (trash.getChildFile ("files/my sound%.wav").loadFileAsString(), "sound 0");
    EXPECT_EQ (trash.getChildFile ("files/my sound%.2.wav").loadFileAsString(), "sound 1");
    const auto info = trash.getChildFile ("info/my sound%.2.wav.trashinfo").loadFileAsString();
    // The path is percent-encoded: a space becomes %20 and the percent sign itself %25.
    const auto expectedPath = scratch.getFullPathName().replace (" ", "%20") + "/my%20sound%25.wav";
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=" + expectedPath + "\nDeletionDate=")) << info;
    // A date and time such as 2001-02-03T04:05:06 has 19 characters.
    EXPECT_EQ (info.fromFirstOccurrenceOf ("DeletionDate=", false, false).trim().length(), 19);

    EXPECT_FALSE (moveToTrash (scratch.getChildFile ("missing.wav")));
    unsetenv ("XDG_DATA_HOME");
    scratch.deleteRecursively();
}

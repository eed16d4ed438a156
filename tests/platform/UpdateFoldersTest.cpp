/*
 * Checks where update data is kept, how private folders are made, and which of them a later
 * cleanup may delete. An UpdateFolder makes a private folder with a marker file in it and holds it
 * for as long as the object lives. The cleanup looks for folders with the given prefix and removes
 * those that are private, properly marked and no longer held.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "platform/UpdateFolders.h"
#include "tests/support/TestSoundFiles.h"

TEST (UpdateFolders, LocalDataFollowsXdgDataHome)
{
    const auto old = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    setenv ("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ (localAppDataFolder(), juce::File ("/srv/data"));
    // A relative value is ignored in favour of .local/share in the home folder.
    setenv ("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ (localAppDataFolder(), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share"));
    if (old.isEmpty()) unsetenv ("XDG_DATA_HOME"); else setenv ("XDG_DATA_HOME", old.toRawUTF8(), 1);

    EXPECT_EQ (keptFilesFolder().getFileName(), "Kept from updates");
    EXPECT_EQ (keptFilesFolder().getParentDirectory().getFileName(), "Sorvelin");
    EXPECT_EQ (installerFileSuffix(), ".run");
}

TEST (UpdateFolders, PrivateFoldersAreNewAndClosedToOthers)
{
    testsound::ScratchFolder scratch;
    // Two calls with the same prefix must give two different folders, so the name gets an ending
    // of its own after the prefix.
    const auto a = createPrivateFolder (scratch.get(), "Sorvelin update-");
    const auto b = createPrivateFolder (scratch.get(), "Sorvelin update-");
    ASSERT_TRUE (a.isDirectory());
    EXPECT_NE (a, b);
    EXPECT_TRUE (a.getFileName().startsWith ("Sorvelin update-"));
    EXPECT_EQ (a.getParentDirectory(), scratch.get());
    EXPECT_TRUE (isPrivateFolder (a));

    const auto open = scratch.file ("open");
    open.createDirectory();
    // Mode 0755 lets the group and others list and enter the folder, which is enough to make it
    // not private.
    chmod (open.getFullPathName().toRawUTF8(), 0755);
    EXPECT_FALSE (isPrivateFolder (open));
    const auto link = scratch.file ("link");
    ASSERT_TRUE (a.createSymbolicLink (link, true));
    EXPECT_FALSE (isPrivateFolder (link)) << "a link to a private folder is not one";
    // The parent is not created on demand: with no parent, the result is a file object that does
    // not exist.
    EXPECT_FALSE (createPrivateFolder (scratch.file ("missing"), "x").exists());
}

TEST (UpdateFolders, OnlyFoldersThatEarlierRunsLeftAreRemoved)
{
    testsound::ScratchFolder scratch;
    const juce::String prefix ("Sorvelin update-");
    const auto marked = [] (const juce::File& folder) { return folder.getChildFile (UpdateFolder::markerName); };

    juce::File left, inUseFolder;
    {
        // The inner scope ends this object's life, which lets go of the folder but leaves it and
        // its marker on disk, as a finished run would.
        UpdateFolder earlier (scratch.get(), prefix);
        left = earlier.folder();
    }
    ASSERT_TRUE (left.isDirectory()) << "a folder stays once its run lets go of it";
    EXPECT_TRUE (isPrivateFolder (left));
    EXPECT_TRUE (marked (left).existsAsFile());
    // Gives the folder some content, so the removal has to cope with more than the marker.
    left.getChildFile ("Sorvelin-Setup-99.0.run").replaceWithText ("installer");
    // Lives until the end of the test, so its folder is still held when the cleanup runs.
    UpdateFolder inUse (scratch.get(), prefix);
    inUseFolder = inUse.folder();

    // Folders of that name that are not the program's own, or not left.
    const auto open = createPrivateFolder (scratch.get(), prefix);
    // The marker is right here, so only the open permissions can save this folder.
    marked (open).replaceWithText ("");
    chmod (open.getFullPathName().toRawUTF8(), 0755);
    const auto unmarked = createPrivateFolder (scratch.get(), prefix);
    const auto linkedMarker = createPrivateFolder (scratch.get(), prefix);
    scratch.file ("elsewhere.txt").replaceWithText ("");
    // The marker is a link to a file outside the folder, which does not count as a marker; the
    // target must survive too.
    ASSERT_TRUE (scratch.file ("elsewhere.txt").createSymbolicLink (marked (linkedMarker), true));
    const auto markerFolder = createPrivateFolder (scratch.get(), prefix);
    // Here the marker's name belongs to a directory instead of a file.
    marked (markerFolder).createDirectory();
    // Left folders elsewhere, and of another name, the first reached through a link.
    juce::File away, otherName;
    scratch.file ("away").createDirectory();
    {
        UpdateFolder a (scratch.file ("away"), prefix), b (scratch.get(), "Something else-");
        away = a.folder();
        otherName = b.folder();
    }
    const auto link = scratch.file (prefix + "link");
    ASSERT_TRUE (away.createSymbolicLink (link, true));

    // Seven entries in the scratch folder begin with the prefix, but only `left` meets all the
    // conditions, so the count is 1.
    EXPECT_EQ (removeLeftUpdateFolders (scratch.get(), prefix), 1);
    EXPECT_FALSE (left.exists());
    for (const auto& kept : { inUseFolder, open, unmarked, linkedMarker, markerFolder, link, away, otherName,
                              scratch.file ("elsewhere.txt") })
        EXPECT_TRUE (kept.exists()) << kept.getFullPathName();
    EXPECT_TRUE (marked (inUseFolder).existsAsFile());
    EXPECT_EQ (removeLeftUpdateFolders (scratch.file ("missing"), prefix), 0);
}

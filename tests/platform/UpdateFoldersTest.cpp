#include <gtest/gtest.h>
#include <sys/stat.h>
#include "platform/UpdateFolders.h"
#include "tests/support/TestSoundFiles.h"

TEST (UpdateFolders, LocalDataFollowsXdgDataHome)
{
    const auto old = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    setenv ("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ (localAppDataFolder(), juce::File ("/srv/data"));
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
    const auto a = createPrivateFolder (scratch.get(), "Sorvelin update-");
    const auto b = createPrivateFolder (scratch.get(), "Sorvelin update-");
    ASSERT_TRUE (a.isDirectory());
    EXPECT_NE (a, b);
    EXPECT_TRUE (a.getFileName().startsWith ("Sorvelin update-"));
    EXPECT_EQ (a.getParentDirectory(), scratch.get());
    EXPECT_TRUE (isPrivateFolder (a));

    const auto open = scratch.file ("open");
    open.createDirectory();
    chmod (open.getFullPathName().toRawUTF8(), 0755);
    EXPECT_FALSE (isPrivateFolder (open));
    const auto link = scratch.file ("link");
    ASSERT_TRUE (a.createSymbolicLink (link, true));
    EXPECT_FALSE (isPrivateFolder (link)) << "a link to a private folder is not one";
    EXPECT_FALSE (createPrivateFolder (scratch.file ("missing"), "x").exists());
}

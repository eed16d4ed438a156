/*
 * Redirects the folder lookups through the environment and checks the paths that come back. The
 * first test swaps HOME for a scratch folder, the second swaps XDG_CONFIG_HOME. Both variables
 * belong to the whole process, so each test puts the old value back.
 */
#include "platform/SystemFolders.h"

#include <gtest/gtest.h>

namespace
{
// Points HOME at an empty scratch folder for the life of a test, so that nothing is
// written into the real home.
struct ScratchHome
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("sorvelin-home-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    // Read while the members are initialised, before the constructor body overwrites HOME.
    juce::String previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});

    ScratchHome()
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScratchHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }
};
} // namespace

TEST (SystemFolders, UserFolderIsSorvelinInsideDocumentsAndIsCreated)
{
    ScratchHome home;
    auto folder = userDocumentsFolder();
    EXPECT_EQ (folder.getFileName(), "Sorvelin");
    EXPECT_EQ (folder.getParentDirectory(), documentsFolder());
    EXPECT_TRUE (folder.isAChildOf (home.folder));
    EXPECT_TRUE (folder.isDirectory());
}

TEST (SystemFolders, SettingsFollowXdgConfigHome)
{
    juce::TemporaryFile temp;
    const auto old = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    setenv ("XDG_CONFIG_HOME", temp.getFile().getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (settingsFolder(), temp.getFile().getChildFile ("Sorvelin"));
    // A relative path does not count as a config home, so the lookup falls back to ".config".
    setenv ("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ (settingsFolder().getParentDirectory().getFileName(), ".config");
    // An empty old value is treated as unset.
    if (old.isEmpty()) unsetenv ("XDG_CONFIG_HOME"); else setenv ("XDG_CONFIG_HOME", old.toRawUTF8(), 1);
}

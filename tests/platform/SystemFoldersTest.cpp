#include "platform/SystemFolders.h"

#include <gtest/gtest.h>

TEST (SystemFolders, UserFolderIsSorvelinInsideDocumentsAndIsCreated)
{
    auto folder = userDocumentsFolder();
    EXPECT_EQ (folder.getFileName(), "Sorvelin");
    EXPECT_EQ (folder.getParentDirectory(), documentsFolder());
    EXPECT_TRUE (folder.isDirectory());
}

TEST (SystemFolders, SettingsFollowXdgConfigHome)
{
    juce::TemporaryFile temp;
    const auto old = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    setenv ("XDG_CONFIG_HOME", temp.getFile().getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (settingsFolder(), temp.getFile().getChildFile ("Sorvelin"));
    setenv ("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ (settingsFolder().getParentDirectory().getFileName(), ".config");
    if (old.isEmpty()) unsetenv ("XDG_CONFIG_HOME"); else setenv ("XDG_CONFIG_HOME", old.toRawUTF8(), 1);
}

#include "model/FileInFolder.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Paths that a received project or voice names for its sounds: only regular files inside
// its own folder tree are taken, whichever way the path tries to leave it.
TEST (FileInFolder, OnlyRegularFilesInsideTheFolderAreTaken)
{
    testsound::ScratchFolder scratch;
    const auto project = scratch.file ("project");
    const auto outside = scratch.file ("outside.wav");
    project.getChildFile ("sounds").createDirectory();
    project.getChildFile ("sounds/kick.wav").replaceWithText ("x");
    project.getChildFile ("snare.wav").replaceWithText ("x");
    outside.replaceWithText ("x");
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), project.getChildFile ("link out.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("sounds/kick.wav", project.getChildFile ("link in.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (scratch.get().getFullPathName().toRawUTF8(), project.getChildFile ("up").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::mkfifo (project.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);

    struct Case { juce::String path; bool taken; };
    const Case cases[] = {
        { "snare.wav", true },
        { "sounds/kick.wav", true },
        { "sounds\\kick.wav", true },                 // written on another system
        { "./sounds/kick.wav", true },
        { "link in.wav", true },                      // a link that stays inside
        { outside.getFullPathName(), false },          // a full path is never opened
        { "C:\\Music\\kick.wav", false },
        { "\\\\server\\share\\kick.wav", false },
        { "../outside.wav", false },
        { "sounds/../../outside.wav", false },
        { "sounds/..", false },
        { "link out.wav", false },                    // a link that leads out
        { "up/outside.wav", false },                  // through a linked folder
        { "pipe.wav", false },                        // a FIFO would block the reader
        { "sounds", false },                          // a folder
        { "missing.wav", false },
        { "", false },
    };
    for (const auto& c : cases)
    {
        const auto found = fileInFolder (project, c.path);
        EXPECT_EQ (found != juce::File(), c.taken) << c.path;
        if (c.taken)
            EXPECT_TRUE (found.isAChildOf (project)) << c.path;
    }
    EXPECT_EQ (fileInFolder (juce::File(), "snare.wav"), juce::File());
}

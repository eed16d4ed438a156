#include "platform/OpenFolder.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>
#include <cstdlib>

namespace
{
// Puts a stand-in xdg-open first on PATH that writes its arguments, one a line, to a file.
struct FakeXdgOpen
{
    testsound::ScratchFolder folder;
    juce::String previousPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    juce::File record = folder.file ("arguments.txt");

    FakeXdgOpen()
    {
        const auto script = folder.file ("xdg-open");
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.getFullPathName() + "'; done\n", false, false, "\n");
        script.setExecutePermission (true);
        setenv ("PATH", (folder.get().getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    ~FakeXdgOpen() { setenv ("PATH", previousPath.toRawUTF8(), 1); }

    juce::StringArray arguments() const
    {
        for (int i = 0; i < 200 && ! record.existsAsFile(); ++i)
            juce::Thread::sleep (10);
        juce::Thread::sleep (20);
        juce::StringArray lines;
        record.readLines (lines);
        lines.removeEmptyStrings();
        return lines;
    }
};
} // namespace

TEST (OpenFolder, StartsXdgOpenWithThePathAsOneArgument)
{
    FakeXdgOpen fake;
    const auto odd = fake.folder.file ("my voices $(touch pwned) `touch pwned2`");
    ASSERT_TRUE (odd.createDirectory());

    ASSERT_TRUE (openFolder (odd));
    EXPECT_EQ (fake.arguments(), juce::StringArray { odd.getFullPathName() });
    EXPECT_FALSE (fake.folder.file ("pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST (OpenFolder, OpensFoldersOnly)
{
    FakeXdgOpen fake;
    fake.folder.file ("a file.txt").replaceWithText ("x");
    EXPECT_FALSE (openFolder (fake.folder.file ("a file.txt")));
    EXPECT_FALSE (openFolder (fake.folder.file ("missing")));
    EXPECT_FALSE (openFolder (juce::File()));
    juce::Thread::sleep (100);
    EXPECT_FALSE (fake.record.exists());
}

/*
 * Checks, through a fake xdg-open that records its arguments, that openFolder passes a folder on
 * as one unchanged argument and starts nothing for a file, a missing path or an empty File.
 */
#include "platform/OpenFolder.h"
#include "tests/support/FakeXdgOpen.h"
#include <gtest/gtest.h>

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
    // Another process would write the record, so it gets time to appear before its absence counts.
    juce::Thread::sleep (100);
    EXPECT_FALSE (fake.record.exists());
}

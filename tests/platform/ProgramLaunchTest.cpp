/*
 * Starts small shell scripts with startProgram to check that arguments arrive unchanged and that a
 * launch the system refuses returns false. The script writes its arguments to a file that
 * waitForText polls for, as it may still be running when startProgram returns.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "platform/ProgramLaunch.h"
#include "platform/UpdateFolders.h"
#include "tests/support/TestSoundFiles.h"

namespace
{
// Waits for a file that a started program writes whole (for up to 30 s).
juce::String waitForText (const juce::File& file)
{
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while (! file.existsAsFile() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);
    // After a timeout the missing file loads as an empty string, so the caller's comparison fails
    // instead of the test hanging.
    return file.loadFileAsString();
}
} // namespace

TEST (ProgramLaunch, ArgumentsArriveAsTheyAreWithNoShellBetween)
{
    testsound::ScratchFolder scratch;
    const auto record = scratch.file ("arguments.txt");
    const auto program = scratch.file ("record me.sh");
    // The record appears at once when it is complete.
    const auto path = record.getFullPathName();
    // Written without a byte order mark and with Unix line ends, so the system recognises the #!
    // line.
    program.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\" >> '" + path + ".part'; done\nmv '" + path
                                 + ".part' '" + path + "'\n",
                             false, false, "\n");
    ASSERT_TRUE (makeOwnerExecutable (program));

    ASSERT_TRUE (startProgram (program, { "/SILENT", "two words", "$(touch hacked)", "`touch hacked`;" }));
    EXPECT_EQ (waitForText (record), "[/SILENT][two words][$(touch hacked)][`touch hacked`;]");
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("hacked").exists());

    EXPECT_FALSE (startProgram (scratch.file ("missing"), {}));
    const auto notExecutable = scratch.file ("plain.sh");
    notExecutable.replaceWithText ("#!/bin/sh\n", false, false, "\n");
    // Mode 0600 leaves no execute bit for anyone.
    chmod (notExecutable.getFullPathName().toRawUTF8(), 0600);
    EXPECT_FALSE (startProgram (notExecutable, {})) << "a program the system refuses is reported";
}

#pragma once
#include "tests/support/TestSoundFiles.h"
#include <juce_core/juce_core.h>
#include <cstdlib>

// Puts a stand-in xdg-open first on PATH that writes its arguments, one a line, to a file:
// the whole file at once, so that the file being there means it is complete.
struct FakeXdgOpen
{
    testsound::ScratchFolder folder;
    juce::String previousPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    juce::File record = folder.file ("arguments.txt");

    FakeXdgOpen()
    {
        const auto script = folder.file ("xdg-open");
        const auto path = record.getFullPathName();
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + path + ".part'; done\nmv '" + path
                                    + ".part' '" + path + "'\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        setenv ("PATH", (folder.get().getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    ~FakeXdgOpen() { setenv ("PATH", previousPath.toRawUTF8(), 1); }

    // The arguments of the start, once it has written them (none after 30 s).
    juce::StringArray arguments() const
    {
        const auto end = juce::Time::getMillisecondCounter() + 30000;
        while (! record.existsAsFile() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (10);
        juce::StringArray lines;
        record.readLines (lines);
        lines.removeEmptyStrings();
        return lines;
    }
};

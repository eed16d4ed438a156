#pragma once
#include "tests/support/TestSoundFiles.h"
#include <juce_core/juce_core.h>
#include <cstdlib>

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

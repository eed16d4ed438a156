#pragma once
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>
#include "recorder/Recorder.h"

// A recorder over a window, its script in a folder of its own (the video beside it);
// problems told while the run goes on are collected.
struct ScriptRig
{
    explicit ScriptRig (RecorderHost& h) : host (h) { folder.createDirectory(); }
    ~ScriptRig() { folder.deleteRecursively(); }

    // Loads the script; the error when it fails, else empty.
    juce::String load (const juce::String& script)
    {
        folder.getChildFile ("demo.txt").replaceWithText (script);
        RecorderSettings settings;
        settings.scriptFile = folder.getChildFile ("demo.txt");
        settings.videoFile = folder.getChildFile ("demo.mp4");
        recorder = std::make_unique<Recorder> (host, settings);
        recorder->onProblem = [this] (const juce::String& p) { problems.add (p); };
        juce::String error;
        recorder->loadScript (error);
        return error;
    }

    // Moves the steps on by whole frames at 30 fps.
    void frames (int n, const std::function<void()>& afterEach = {})
    {
        for (int i = 0; i < n; ++i)
        {
            advanceRecorderSteps (recorder->stepList, 1.0 / 30.0);
            if (afterEach)
                afterEach();
        }
    }

    RecorderHost& host;
    juce::File folder = testsound::uniqueTemporaryFile ("sorvelin-script");
    std::unique_ptr<Recorder> recorder;
    juce::StringArray problems;
};

// Starts a loaded recorder and makes every frame without its timer; the frames are in
// their files afterwards.
inline void recordAllFrames (Recorder& recorder)
{
    juce::String error;
    ASSERT_TRUE (recorder.start (error)) << error;
    recorder.stopTimer();
    while (recorder.makeFrame()) {}
    recorder.waitForFrameFiles();
}

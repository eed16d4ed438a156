#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include "recorder/FrameWriter.h"
#include "recorder/RecorderHost.h"
#include "recorder/RecorderSettings.h"
#include "recorder/RecorderStep.h"
#include "recorder/ScriptViewPoints.h"

// Turns a demo script into a video: the script becomes timed steps; each tick moves the
// steps on by one frame's time, renders exactly that frame's sound offline into one long
// buffer and writes the window's picture as a numbered PNG; after the last frame the
// external encoder joins pictures and sound. Video time counts frames, never the clock.
// Everything runs on the message thread.
class Recorder : public juce::Timer
{
public:
    Recorder (RecorderHost& host, RecorderSettings settings);
    ~Recorder() override;

    // Called once at the end with the result and the log text (lines ending in "\n").
    std::function<void (bool ok, juce::String& log)> onFinished;
    // Where trouble met while the run goes on is told; standard error unless replaced.
    std::function<void (const juce::String& line)> onProblem;

    // Reads and parses the whole script; false with "no script <path>" or
    // "line N: <message>" when it cannot be used. Sets the frame counts.
    bool loadScript (juce::String& error);

    // Parses one line's tokens into steps; false with the message (no "line N: ").
    bool parseScriptLine (const juce::StringArray& tokens, juce::String& error);

    // Prepares the frames folder, the sound and the cursor and starts the ticks. False with
    // the message when the frames folder cannot be made or is not one of the recorder's.
    bool start (juce::String& error);

    // One frame per call; after the last one the run finishes.
    void timerCallback() override;

    // Makes the next frame (steps, sound, picture, file); false when all are made.
    bool makeFrame();

    // Writes the sound, runs the encoder, tidies the frames and calls onFinished.
    void finishRecording();

    // Appends one step; the commands build the script this way.
    void addStep (RecorderStep step) { stepList.steps.push_back (std::move (step)); }
    // Tells a problem met while the run goes on.
    void reportProblem (const juce::String& text);

    RecorderHost& host;
    juce::File scriptFile, outputFile;
    int fps = 30;
    double sampleRate = 48000.0;
    juce::String encoderPath;
    juce::String sizeNote;      // said in the report
    int encoderTimeoutMs = 0;   // 0: chosen from the video's length

    RecorderStepList stepList;
    int scriptLine = 0;         // the line being parsed (named by problems met later)
    ScriptMouse mouse;          // the scripted gestures' mouse input
    juce::File framesFolder;
    juce::AudioBuffer<float> audio;
    int frameIndex = 0;
    int totalFrames = 0;
    int tailFrames = 0;
    juce::int64 samplesRendered = 0;
    double audioMs = 0.0;
    double drawMsTotal = 0.0, drawMsWorst = 0.0;
    int drawCount = 0;

    // Every frame made so far is in its file.
    void waitForFrameFiles() { frameWriter.waitUntilWritten(); }

private:
    FrameWriter frameWriter;
    bool encodeRecording (juce::String& log);
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Recorder)
};

// The frame file names: frame_00000.png first.
juce::String recorderFrameName (int index);

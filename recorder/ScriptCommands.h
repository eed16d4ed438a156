#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <optional>
#include "recorder/Recorder.h"

// The demo script's commands, each turning one line into timed steps of the recorder.
// Each parse function answers nothing when the command is not one of its own, else
// whether the line was good (the message set when not).

std::optional<bool> parseControlCommand (Recorder&, const juce::String& command, const juce::StringArray& tokens, juce::String& error);
std::optional<bool> parseFileCommand (Recorder&, const juce::String& command, const juce::StringArray& tokens, juce::String& error);
std::optional<bool> parseEditorCommand (Recorder&, const juce::String& command, const juce::StringArray& tokens, juce::String& error);
std::optional<bool> parseWaveCommand (Recorder&, const juce::String& command, const juce::StringArray& tokens, juce::String& error);
std::optional<bool> parseArrangeCommand (Recorder&, const juce::String& command, const juce::StringArray& tokens, juce::String& error);
std::optional<bool> parseRollCommand (Recorder&, const juce::String& command, const juce::StringArray& tokens, juce::String& error);

// A glide of the fake cursor to the target, which is found when the glide starts.
void addCursorMoveStep (Recorder&, std::function<juce::Point<float>()> target, double duration);

// The click-like step of 0.55 s: the cursor glides to the target (found again every frame)
// in the first 0.6 of it, then rests there with the ring on until 0.85; the action runs
// once, at 0.6 or at the step's end at the latest.
void addClickLikeStep (Recorder&, std::function<juce::Point<float>()> target, std::function<void()> action);

// A step of no length that does the action once.
void addImmediateStep (Recorder&, std::function<void()> action);

// For a part of the window that is not there when a step runs: says once, naming the
// command's line, that the window has no such part yet.
std::function<void()> onceMissing (Recorder&, const juce::String& command, const juce::String& missing);

// A step of the length whose callbacks do only what they are given; the ring is on from
// the start and off at the end when `ring` is set, and a caption shows while it lasts.
void addActionStep (Recorder&, double duration, std::function<void()> onStart, bool ring = true,
                    const juce::String& caption = {});

// A step's end that lets go of the mouse where the cursor is, in the shown timeline, and
// takes the ring away.
std::function<void()> releaseTimelineAtCursor (Recorder&);

// Sets the overlay's ring and repaints it.
void setRing (Recorder&, bool on);
// Moves the overlay's cursor and repaints it.
void setCursor (Recorder&, juce::Point<float> point);
juce::Point<float> cursorPoint (Recorder&);

// A script number: a leading decimal number of the token, 0 when it has none.
double scriptNumber (const juce::String& token);

// A path: the rest of the line from `first` on, taken from the script's folder.
juce::File scriptPath (const Recorder&, const juce::StringArray& tokens, int first);

#pragma once
#include <juce_graphics/juce_graphics.h>
#include <optional>
#include "recorder/RecorderSettings.h"

// Reading the program's command line. Options are matched exactly and case-sensitively
// against whole arguments; the arguments come without the program's own path.

// The argument right after the first argument equal to the option, with one pair of
// surrounding quote marks removed; empty when the option is missing or is the last one.
juce::String optionValueAfter (const juce::StringArray& args, const juce::String& option);

// A file named on the command line: a relative path is taken from the working directory,
// an absolute one as it stands.
juce::File resolveAgainstWorkingDirectory (const juce::String& path);

// The "--fps" value: its leading digits as a whole number clamped to 1..120 (no digits
// give 0, so 1); 30 when the value is empty.
int framesPerSecondFromOption (const juce::String& value);

// The "--size" option: width and height read from the argument after "--size" when it
// holds a lower-case "x" and both numbers are above 0; nothing otherwise.
std::optional<juce::Point<int>> sizeFromArguments (const juce::StringArray& args);

// The settings of the script mode: the script, the video (default "recording.mp4"), the
// frame rate, the encoder program (default "ffmpeg", not resolved) and 48000 Hz.
RecorderSettings recorderSettingsFromArguments (const juce::StringArray& args);

// The time in seconds of the probe mode: the argument two places after the first
// "--probe", read as a decimal number; 0 when missing or unreadable.
double probeTimeFromArguments (const juce::StringArray& args);

// The first argument of a normal start that names an existing file (not a folder), taken
// as it stands or else with its quote marks removed; arguments beginning with "--" are
// skipped. Nothing when none does.
std::optional<juce::File> firstExistingFileArgument (const juce::StringArray& args);

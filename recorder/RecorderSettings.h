#pragma once
#include <juce_core/juce_core.h>

// What the script mode hands to the demo recorder.
struct RecorderSettings
{
    juce::File scriptFile;
    juce::File videoFile;
    int framesPerSecond = 30;
    double sampleRate = 48000.0;
    juce::String encoderProgram { "ffmpeg" };
    // How the window's size differs from the one asked, and why; empty when it does not.
    juce::String sizeNote;
};

#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <optional>

// A sound prepared for analysis: one channel of samples, its rate and the name of the
// file it came from (shown in messages).
struct MonoRecording
{
    juce::AudioBuffer<float> samples { 1, 0 };
    double sampleRate = 48000.0;
    juce::String name;
};

// A measured fundamental. hz 0 means no pitch was found; confidence runs from 0 to 1.
struct PitchEstimate
{
    double hz = 0.0;
    double confidence = 0.0;
};

// Reads a sound file for analysis: the first 120 seconds, channels averaged into one.
// Opens everything the framework reads, and m4a, aac and mp4 through the system decoder.
// Empty, with the error text set, when the file cannot be read or is too short.
std::optional<MonoRecording> loadMonoForPitch (const juce::File& file, juce::String& error);

// YIN estimate of the fundamental in a window starting at position (a negative position
// means the start; a position too near the end is pulled back so the window fits).
// {0, 0} when the recording is too short for the window and the lags of minHz.
PitchEstimate estimatePitchYin (const MonoRecording& recording, int position, double minHz, double maxHz);

// A steadier estimate: the median of the confident YIN estimates taken every 50 ms over
// one second from position; the single estimate at position when none is confident.
PitchEstimate estimatePitchMedian (const MonoRecording& recording, int position);

// The pitch at a point of a recording, as the Capture page's cursor and the probe's mark
// read it: the YIN estimate there (40 to 2500 Hz), unless the period found is a subharmonic
// of the note, as at a bell's attack, whose partials repeat together only every few of its
// periods: a period whose own partial is missing, after which the note steadies on a whole
// fraction of it. Then that fraction's frequency, with the estimate's confidence.
PitchEstimate estimatePitchAt (const MonoRecording& recording, int position);

// The nearest equal-tempered note of a frequency (A440 tuning), e.g. "A4"; "-" for 0.
juce::String noteName (double hz);

// The note, its deviation in cents and the frequency, e.g. "A4 +20 cents, 445.0 Hz";
// "no pitch found" when the estimate has no frequency.
juce::String describePitch (const PitchEstimate& estimate);

#pragma once
#include "model/WaveSet.h"
#include <juce_core/juce_core.h>
#include <optional>

// Writes a frame as a mono 24-bit 48000 Hz WAV file that replaces whatever the file held.
// True when the whole file was written.
bool writeMonoWav (const juce::File& file, const WaveFrame& frame);

// Reads a whole sound file as one cycle (its first channel, at most its first 1,048,576
// samples, resampled to 2048 as a loop). Empty when the file cannot be read as sound or
// holds fewer than 2 samples.
std::optional<WaveFrame> readSingleCycleFile (const juce::File& file);

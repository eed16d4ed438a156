#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <functional>

// Changes the length of a sound without changing its pitch: Hann-windowed frames are
// overlap-added at a fixed output hop, each taken from near its nominal place in the
// source where it best continues the previous frame (waveform-similarity overlap-add).
// The source plays ratio times faster: above 1 the result is shorter, ceil(N / ratio)
// samples long; the ratio is held to 0.25 .. 4 and a ratio of 1 gives an exact copy.
// shouldStop (may be empty) is asked every 64 frames; when it answers true the stretch
// ends and the result is an empty buffer (no channels, no samples).
juce::AudioBuffer<float> timeStretch (const juce::AudioBuffer<float>& source, double sampleRate, double ratio,
                                      const std::function<bool()>& shouldStop);

#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

// A decoded sound file: what audio clips play and the arrangement draws. Filled on the
// message thread, then shared read-only as std::shared_ptr<AudioData>.
struct AudioData
{
    // Two channels (left, right) of equal length.
    juce::AudioBuffer<float> buffer;
    // The file's own rate; the samples are not resampled.
    double sampleRate = 44100.0;
    // The bits of each sample as the file stored them; 0 for a lossy format.
    int bitsPerSample = 0;
    // The file's name (without its folder).
    juce::String name;
    // The overview: for each started block of 256 samples, the largest absolute sample
    // of either channel. May be empty (a stretched copy carries none); then nothing is
    // drawn.
    std::vector<float> peaks;
};

// The length of one overview block in samples.
constexpr int audioPeakBlockSize = 256;

// Fills `data.peaks` from `data.buffer`: one entry per started block of 256 samples.
void computeAudioPeaks (AudioData& data);

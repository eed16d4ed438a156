#pragma once
#include <array>
#include <memory>

// One cycle of a waveform: sample i lies at phase i / 2048 of the cycle.
constexpr int waveFrameSize = 2048;
using WaveFrame = std::array<float, (size_t) waveFrameSize>;

// The number of band-limited copies of a frame in a wave set.
constexpr int waveSetLevelCount = 11;

// A frame and ten band-limited copies of it: level 0 is the frame unchanged, level n
// (1 to 10) the frame rebuilt from its mean and its harmonics 1 to 1024 >> n. Built once
// on the message thread, then shared read-only (also with the audio thread).
struct WaveSet
{
    std::array<WaveFrame, (size_t) waveSetLevelCount> levels {};
};

// The table cos(2 pi i / 2048), i = 0 to 2047, built once on first use (thread-safe).
const std::array<float, (size_t) waveFrameSize>& cosineTable();

// Builds the eleven levels of a frame. Message thread.
std::shared_ptr<const WaveSet> bandLimitFrame (const WaveFrame& frame);

// The level to play for a tone of `frequencyHz` at `sampleRate`: the lowest level whose
// highest harmonic still lies at or below half the sample rate. Audio thread: pure.
int waveMipLevel (double frequencyHz, double sampleRate) noexcept;

#pragma once
#include <cstddef>
#include <vector>

// Measurements of rendered sound for tests: levels and pitch of a run of samples.
namespace sound
{
// Largest absolute sample value.
float peak (const float* samples, std::size_t count) noexcept;

// Root mean square level.
double rms (const float* samples, std::size_t count) noexcept;

// Level in decibels of a linear gain (-200 dB for silence).
double gainToDb (double gain) noexcept;

// Frequency in Hz from the mean spacing of rising zero crossings (interpolated
// between samples); 0 when fewer than two crossings are found. Good for clean tones.
double zeroCrossingFrequency (const float* samples, std::size_t count, double sampleRate) noexcept;

// Frequency in Hz of the strongest spectral peak, from a Hann-windowed FFT of the
// largest power of two that fits (at most 65536 samples), refined by parabolic
// interpolation between bins; 0 for silence. Ignores bins below minHz.
double fftPeakFrequency (const float* samples, std::size_t count, double sampleRate, double minHz = 20.0);

// Magnitude in dB (relative to a full-scale sine) of the spectrum near a frequency:
// the largest bin within one bin of it.
double levelAtFrequencyDb (const float* samples, std::size_t count, double sampleRate, double hz);

// A sine of the given frequency and amplitude.
std::vector<float> sine (double hz, double sampleRate, std::size_t count, float amplitude = 0.5f);

inline float peak (const std::vector<float>& s) noexcept { return peak (s.data(), s.size()); }
inline double rms (const std::vector<float>& s) noexcept { return rms (s.data(), s.size()); }
} // namespace sound

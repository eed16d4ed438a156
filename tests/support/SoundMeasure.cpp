/*
 * Measures level and pitch in runs of float samples, and makes sine tones to measure. Levels come
 * straight from the samples; pitch comes from the timing of zero crossings or from an FFT. Both
 * FFT measurements share one helper that windows the start of the run and returns bin magnitudes
 * with their scale, or a size of 0 when the run is too short. Nothing is kept between calls.
 */
#include "tests/support/SoundMeasure.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace sound
{
float peak (const float* samples, std::size_t count) noexcept
{
    float p = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
        p = std::max (p, std::abs (samples[i]));
    return p;
}

double rms (const float* samples, std::size_t count) noexcept
{
    // An empty run would otherwise divide 0 by 0 and give NaN.
    if (count == 0)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += (double) samples[i] * samples[i];
    return std::sqrt (sum / (double) count);
}

// The floor meets the formula at 1e-10, which is -200 dB, and keeps zero and negative gains away
// from the logarithm.
double gainToDb (double gain) noexcept { return gain > 1e-10 ? 20.0 * std::log10 (gain) : -200.0; }

double zeroCrossingFrequency (const float* samples, std::size_t count, double sampleRate) noexcept
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = 1; i < count; ++i)
    {
        const float a = samples[i - 1], b = samples[i];
        // A sample of exactly 0 can end a rise but not begin one, so it is counted once, and b - a
        // stays above 0.
        if (a < 0.0f && b >= 0.0f)
        {
            // With a = -0.25 at index 9 and b = 0.75 at index 10, the crossing lies at 9.25.
            const double t = (double) (i - 1) + (double) (-a / (b - a));
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // One crossing leaves last equal to first, and no period to divide by.
    if (crossings < 2)
        return 0.0;
    return sampleRate * (crossings - 1) / (last - first);
}

namespace
{
struct Spectrum
{
    std::vector<float> magnitudes; // bins 0..n/2
    int size = 0;
    double window = 1.0;           // sum of window weights / 2, for full-scale normalisation
};

Spectrum spectrumOf (const float* samples, std::size_t count)
{
    Spectrum s;
    int order = 0;
    // 48000 samples give order 15, so the first 32768 are used; fewer than 16 samples give no
    // spectrum.
    while (order < 16 && ((std::size_t) 1 << (order + 1)) <= count)
        ++order;
    if (order < 4)
        return s;
    s.size = 1 << order;
    juce::dsp::FFT fft (order);
    // The transform works in place and needs room for twice its size.
    std::vector<float> data ((size_t) s.size * 2, 0.0f);
    double weights = 0.0;
    for (int i = 0; i < s.size; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (s.size - 1));
        data[(size_t) i] = (float) (samples[i] * w);
        weights += w;
    }
    fft.performFrequencyOnlyForwardTransform (data.data());
    s.magnitudes.assign (data.begin(), data.begin() + s.size / 2 + 1);
    // A sine of amplitude A peaks at about A times half the weight sum, so dividing by this gives
    // A back.
    s.window = weights / 2.0;
    return s;
}
} // namespace

double fftPeakFrequency (const float* samples, std::size_t count, double sampleRate, double minHz)
{
    const auto s = spectrumOf (samples, count);
    if (s.size == 0)
        return 0.0;
    const double binHz = sampleRate / s.size;
    // Starting at bin 1 or later, and stopping before the last bin, gives the peak a neighbour on
    // both sides.
    const int firstBin = std::max (1, (int) std::ceil (minHz / binHz));
    int best = -1;
    float bestMag = 0.0f;
    for (int i = firstBin; i < (int) s.magnitudes.size() - 1; ++i)
        if (s.magnitudes[(size_t) i] > bestMag)
            bestMag = s.magnitudes[(size_t) i], best = i;
    if (best < 0 || bestMag <= 1e-9f)
        return 0.0;
    // Parabolic interpolation on log magnitudes.
    const double a = std::log (std::max (1e-12f, s.magnitudes[(size_t) best - 1]));
    const double b = std::log (std::max (1e-12f, s.magnitudes[(size_t) best]));
    const double c = std::log (std::max (1e-12f, s.magnitudes[(size_t) best + 1]));
    const double denom = a - 2.0 * b + c;
    // The offset leans towards the louder neighbour: logs of -1, 0 and -0.5 give 0.5 * -0.5 /
    // -1.5, about 0.17 bin up.
    const double offset = std::abs (denom) > 1e-12 ? 0.5 * (a - c) / denom : 0.0;
    return (best + offset) * binHz;
}

double levelAtFrequencyDb (const float* samples, std::size_t count, double sampleRate, double hz)
{
    const auto s = spectrumOf (samples, count);
    if (s.size == 0)
        return -200.0;
    // For 441 Hz at 48000 Hz and size 32768 this is bin 301, and bins 300 to 302 are searched.
    const int centre = (int) std::lround (hz * s.size / sampleRate);
    float best = 0.0f;
    for (int i = std::max (0, centre - 1); i <= std::min ((int) s.magnitudes.size() - 1, centre + 1); ++i)
        best = std::max (best, s.magnitudes[(size_t) i]);
    return gainToDb (best / s.window);
}

std::vector<float> sine (double hz, double sampleRate, std::size_t count, float amplitude)
{
    std::vector<float> out (count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / sampleRate);
    return out;
}
} // namespace sound

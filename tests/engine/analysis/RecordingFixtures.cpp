/*
 * Synthesises plucked, struck and sung sounds sample by sample and returns each with the frequency
 * it was built to have, so that a test can hold an estimate against a known value. The noise comes
 * from seeded generators, so the same arguments give the same sound again within one build. For
 * the voice, whose pitch moves, the frequency is stored per sample and averaged over the stretch a
 * test measures.
 */
#include "tests/engine/analysis/RecordingFixtures.h"

#include <cmath>
#include <random>

namespace fixtures
{
Pluck karplusStrongPluck (int delaySamples, double sampleRate, double seconds, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    // delaySamples must be at least 1, since line[0] is read below and the index wraps at the
    // line's size.
    std::vector<float> line ((size_t) delaySamples);
    for (auto& v : line)
        v = noise (random);

    Pluck p;
    // The two-point average delays the loop by another half sample: 217 samples at 48000 Hz give
    // 48000 / 217.5, about 220.7 Hz.
    p.hz = sampleRate / (delaySamples + 0.5);
    p.samples.resize ((size_t) (seconds * sampleRate));
    size_t at = 0;
    float last = line[0];
    for (auto& out : p.samples)
    {
        const float current = line[at];
        out = 0.5f * current;
        // A loss of 0.996 per pass lets the note ring for a second or two.
        line[at] = 0.996f * 0.5f * (current + last);
        // Keeps the value as it was read, because its place in the line now holds the filtered
        // one.
        last = current;
        at = (at + 1) % line.size();
    }
    return p;
}

Tone inharmonicTone (double f0, double inharmonicity, double sampleRate, double seconds)
{
    Tone t;
    t.hz = f0 * std::sqrt (1.0 + inharmonicity);
    t.samples.assign ((size_t) (seconds * sampleRate), 0.0f);
    for (int n = 1; n <= 12; ++n)
    {
        const double f = n * f0 * std::sqrt (1.0 + inharmonicity * n * n);
        // Partials rise with n, so the first one too near half the sample rate ends the loop.
        // Beyond half the rate it would fold back as a false lower partial.
        if (f >= sampleRate * 0.45)
            break;
        const double amplitude = 0.4 / (n * n);
        const double decay = 1.5 + 0.6 * n; // per second
        const double phase = 0.7 * n;
        for (size_t i = 0; i < t.samples.size(); ++i)
        {
            const double time = (double) i / sampleRate;
            // The partials start at different phases, so without this 3 ms ramp the sound would
            // begin with a jump.
            const double attack = std::min (1.0, time / 0.003);
            t.samples[i] += (float) (amplitude * attack * std::exp (-decay * time)
                                     * std::sin (2.0 * M_PI * f * time + phase));
        }
    }
    return t;
}

Voice vibratoVoice (double centreHz, double sampleRate, double seconds, unsigned seed)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> breath (0.0f, 1.0f);

    Voice v;
    v.centreHz = centreHz;
    const size_t count = (size_t) (seconds * sampleRate);
    v.samples.assign (count, 0.0f);
    v.instantaneousHz.assign (count, centreHz);

    // Harmonic weights shaped by two formants (a rough "ah").
    auto formant = [] (double f, double centre, double width)
    { return 1.0 / (1.0 + std::pow ((f - centre) / width, 2.0)); };

    double phase = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double time = (double) i / sampleRate;
        // 0.20 semitones are 20 cents: a centre of 196 Hz swings between about 193.7 and 198.3 Hz.
        const double hz = centreHz * std::pow (2.0, 0.20 / 12.0 * std::sin (2.0 * M_PI * 5.5 * time));
        v.instantaneousHz[i] = hz;
        // Phase is summed in cycles because the frequency changes with each sample. Dropping whole
        // cycles leaves the harmonics unchanged, as n is a whole number.
        phase += hz / sampleRate;
        phase -= std::floor (phase);

        double sum = 0.0;
        for (int n = 1; n * hz < std::min (4000.0, sampleRate * 0.45); ++n)
        {
            const double f = n * hz;
            const double weight = (0.3 + formant (f, 700.0, 130.0) + 0.6 * formant (f, 1200.0, 150.0)) / n;
            sum += weight * std::sin (2.0 * M_PI * n * phase);
        }
        const double swell = std::min (1.0, time / 0.08) * (0.8 + 0.2 * std::sin (2.0 * M_PI * 0.7 * time));
        v.samples[i] = (float) (0.3 * swell * sum) + 0.003f * breath (random);
    }
    return v;
}

double meanHz (const Voice& voice, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += voice.instantaneousHz[(size_t) i];
    // Needs from below to, with both inside the voice.
    return sum / (to - from);
}

// An octave up gives 1200 and a lower pitch a negative value. An estimate of 0 Hz gives minus
// infinity, which fails a tolerance check.
double centsBetween (double hz, double referenceHz) { return 1200.0 * std::log2 (hz / referenceHz); }
} // namespace fixtures

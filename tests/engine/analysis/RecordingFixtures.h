#pragma once
#include <vector>

// Sounds that behave like real recordings, made at test time, for the pitch and
// stretch tests. Each knows the frequency a listener would call its pitch.
namespace fixtures
{
// A plucked string (Karplus-Strong: a noise burst circulating through a delay line of
// whole samples and a two-point average). Its fundamental is sampleRate / (delay + 0.5).
struct Pluck
{
    std::vector<float> samples;
    double hz = 0.0;
};
Pluck karplusStrongPluck (int delaySamples, double sampleRate, double seconds, unsigned seed = 1);

// A struck-string tone whose partials run slightly sharp, as in a piano
// (partial n at n * f0 * sqrt (1 + B n^2)); the spectrum falls 12 dB per octave, as a
// felt hammer's does, and higher partials decay faster.
// The fundamental heard is its first partial, f0 * sqrt (1 + B).
struct Tone
{
    std::vector<float> samples;
    double hz = 0.0;
};
Tone inharmonicTone (double f0, double inharmonicity, double sampleRate, double seconds);

// A sung vowel: a harmonic voice with vibrato (5.5 Hz, +-20 cents), formants near 700 Hz
// and 1200 Hz, a slow swell and a breath of noise. instantaneousHz holds the true
// frequency at every sample; centreHz is the note sung.
struct Voice
{
    std::vector<float> samples;
    std::vector<double> instantaneousHz;
    double centreHz = 0.0;
};
Voice vibratoVoice (double centreHz, double sampleRate, double seconds, unsigned seed = 7);

// Mean of the voice's true frequency over samples [from, to).
double meanHz (const Voice& voice, int from, int to);

// Pitch difference in cents.
double centsBetween (double hz, double referenceHz);
} // namespace fixtures

#pragma once
#include <array>
#include <juce_core/juce_core.h>

// One synthesised drum piece: a sine body whose pitch moves exponentially from a
// start to an end frequency, a second sine partial locked to it, and a band of
// noise, each with its own level and decay, plus a noise gate, a pitch wobble and a
// hold before the decays begin. A kit plays one of these per MIDI key.
struct DrumSound
{
    const char* name = "Tick";
    double startFrequency = 1200.0; // Hz of the body at the strike
    double endFrequency = 1100.0;   // Hz the body settles to
    double sweepTime = 0.01;        // s, time constant of the move from start to end
    float bodyLevel = 0.4f;
    float bodyDecay = 0.03f;        // s, time constant
    double partialRatio = 0.0;      // multiple of the body's frequency; 0 = no partial
    float partialLevel = 0.0f;
    float partialDecay = 0.1f;
    float noiseLevel = 0.1f;
    float noiseDecay = 0.02f;
    float noiseHighPass = 2000.0f;  // Hz, lower edge of the noise band
    float noiseLowPass = 16000.0f;  // Hz, upper edge of the noise band
    float gateRate = 0.0f;          // Hz; above 0 the noise is chopped
    float wobbleRate = 0.0f;        // Hz; above 0 the pitch wobbles by 3 %
    float hold = 0.0f;              // s during which no level decays
};

// 128 pieces indexed by MIDI key. A kit handed to the audio thread is shared as a
// pointer to const and never changed.
using DrumKit = std::array<DrumSound, 128>;

// A user's change to one piece of a kit.
struct DrumEdit
{
    float pitch = 0.0f;      // semitones
    float decay = 1.0f;      // factor on every decay time and the hold
    float tone = 1.0f;       // factor on the body and partial levels
    float noise = 1.0f;      // factor on the noise level
    float brightness = 0.0f; // octaves by which the noise band moves

    bool isNeutral() const noexcept
    {
        return pitch == 0.0f && decay == 1.0f && tone == 1.0f && noise == 1.0f && brightness == 0.0f;
    }
};

// The Standard table: keys 27 to 87 hold the General MIDI percussion pieces, every
// other key a steady 1500 Hz "Tick".
DrumKit defaultDrumSounds();

// The name of the Standard piece on a key; "Note " and the key number for a Tick;
// empty for keys outside 0 to 127.
juce::String drumKeyName (int key);

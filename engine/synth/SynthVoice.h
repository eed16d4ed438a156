#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <cstdint>
#include <limits>
#include "engine/synth/DrumVoice.h"
#include "engine/synth/VoiceEnvelope.h"

class LayerSynth;

// One of the 16 voices of a layer's synthesiser.
struct SynthVoice
{
    static constexpr int holdNote = 1000; // the note number of the Hold drone
    static constexpr int maxUnison = 7;

    int32_t note = -1;          // -1 free; 0 to 127 the key that started it; 1000 the drone
    bool released = false;      // a note-off has reached it
    float velocity = 0.0f;      // 0 to 1
    double frequency = 0.0;     // Hz, before transpose, bend and vibrato
    double glideStart = 0.0;    // Hz
    double glideTarget = 0.0;   // Hz
    double glideTime = 0.0;     // s; 0 = no glide in progress
    double glideElapsed = 0.0;  // s
    int32_t sliceEnd = -1;      // sample frame where the voice's slice ends, or -1
    std::array<double, maxUnison> phases {}; // cycles (wavetable) or frames (sample)
    double noteTime = 0.0;      // s since note-on
    uint32_t ageStamp = 0;      // age counter at note-on or at the last glide retarget
    VoiceEnvelope amplitudeEnvelope;
    VoiceEnvelope filterEnvelope;
    float filterEnvelopeValue = 0.0f;
    std::array<float, 4> filterState {}; // two states for the left channel, two for the right
    DrumVoiceState drum;

    // The layer filter's coefficients as last computed for this voice, and for which
    // cutoff and resonance, so a steady filter costs no tan per piece.
    std::array<float, 4> filterCoefficients {};
    double filterCutoffUsed = -1.0;
    double filterExponentUsed = std::numeric_limits<double>::quiet_NaN(); // envelope amount × value
    double filterShiftUsed = 1.0;                                          // 2 to that power
    float filterResonanceUsed = -1.0f;

    // A voice on its way out (stolen, cut by a change of sound source, or silenced) keeps
    // sounding from a fading slot of the synthesiser for fadeLength samples, its gain
    // falling linearly to 0; fadeLength is 0 for the playing voices.
    int32_t fadeRemaining = 0;
    int32_t fadeLength = 0;
    bool fadesAsDrum = false;   // it was a drum piece when it began to fade

    bool isFree() const noexcept { return note < 0; }
    bool isSoundingKey() const noexcept { return note >= 0 && note <= 127 && ! released; }
};

// Adds n samples of every voice of the synthesiser into left and, when given, right.
// Control values are computed once per piece of at most 16 samples. Audio thread.
void renderSynthVoices (LayerSynth& synth, float* left, float* right, int n) noexcept;

#pragma once

class LayerSynth;
struct SynthVoice;

// The running state of one drum piece in a synthesiser voice: filled at the strike
// from the key's piece of the kit, then advanced sample by sample.
struct DrumVoiceState
{
    double bodyPhase = 0.0;       // cycles, 0 to 1
    double partialPhase = 0.0;    // cycles, 0 to 1
    double startFrequency = 100.0;
    double endFrequency = 50.0;
    double sweepTime = 0.05;      // s, at least 0.001
    double partialRatio = 0.0;
    double time = 0.0;            // s since the strike
    float bodyLevel = 0.0f;
    float partialLevel = 0.0f;
    float noiseLevel = 0.0f;
    float bodyDecayFactor = 0.0f; // per-sample factors
    float partialDecayFactor = 0.0f;
    float noiseDecayFactor = 0.0f;
    float highPassFactor = 0.0f;  // one-pole coefficient of the noise high-pass
    float highPassOutput = 0.0f;
    float previousNoise = 0.0f;
    float lowPassFactor = 0.0f;   // one-pole coefficient of the noise low-pass
    float lowPassOutput = 0.0f;
    float gateRate = 0.0f;        // Hz, 0 = no gate
    float wobbleRate = 0.0f;      // Hz, 0 = no wobble
    float hold = 0.0f;            // s before the levels start to decay
};

// The per-sample factor that makes a level fall to 1/e in the given time (at least 2 ms).
float drumDecayCoefficient (float seconds, double sampleRate) noexcept;

// Strikes the piece of a key (clamped to 0 to 127) in a voice, from the block's kit, or
// the Standard kit when the layer has none yet. Audio thread.
void startDrumVoice (LayerSynth& synth, SynthVoice& voice, int key) noexcept;

// Adds n samples of the voice's piece to left and, when given, right, through the
// layer filter; frees the voice once the piece has died away. Audio thread.
void renderDrumVoice (LayerSynth& synth, SynthVoice& voice, float* left, float* right, int n) noexcept;

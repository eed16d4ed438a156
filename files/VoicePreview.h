#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

struct LibraryVoice;

// One note of a voice's audition; times in seconds from the start of the sound.
struct PreviewNote
{
    double start = 0.0;
    double length = 0.0;
    int key = 60;
    float velocity = 0.8f;
};

// The phrase a voice is heard with: a short drum groove for a drum kit (kind 2), a rising
// arpeggio and a held chord for every other kind.
std::vector<PreviewNote> previewPhrase (int kind);

// The length in samples of a kind's audition before its silent tail is cut: the phrase and
// two seconds after it.
int previewRenderLength (int kind, double sampleRate);

// The voice playing its phrase, rendered in stereo at the rate by an engine of its own
// (equal temperament, 512-sample blocks), its silent tail cut and its last 0.3 s faded out.
// The live engine, the audio thread and the plugin host's rate and block size for new
// instances are left as they were. Message thread; returns when the whole sound is made.
juce::AudioBuffer<float> renderVoicePreview (const LibraryVoice& voice, double sampleRate);

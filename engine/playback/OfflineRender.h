#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <memory>
#include "engine/playback/SongPlayer.h"
#include "engine/SoundEngine.h"
#include "model/Song.h"

// Plays a song through an engine with no audio device, block by block, through the
// audio callback's own block (renderPlaybackBlock). Used by tests, benchmarks and
// whatever renders without a device.
class OfflineRenderer
{
public:
    // Prepares the engine for the rate and block size, gives switched-on Spools their
    // tapes and reserves the per-track MIDI. Message thread.
    OfflineRenderer (SoundEngine& engine, double sampleRate, int blockSize);

    // Publishes the song's playback copy (a song without pattern blocks) and starts it
    // from the beat. Message thread.
    void play (Song song, double fromBeat = 0.0);

    // One block into output channels 0 and 1 from `start`: the region is cleared first.
    // At most the prepared block size. audio thread
    void renderBlock (juce::AudioBuffer<float>& output, int start, int numSamples) noexcept;

    // A stereo buffer of the given length, rendered in blocks. Allocates the buffer.
    juce::AudioBuffer<float> render (int numSamples);

    SongPlayer player;
    std::array<juce::MidiBuffer, SongPlayer::numTracks> trackMidi;
    juce::MidiBuffer liveMidi;
    int keysTarget = -1;

    SoundEngine& getEngine() noexcept { return engine; }
    int getBlockSize() const noexcept { return blockSize; }

private:
    SoundEngine& engine;
    double sampleRate;
    int blockSize;
};

// A song and its layers in, a stereo buffer out: `numSamples` samples of the song from
// beat 0 through the engine, at the rate, in blocks of the given size.
juce::AudioBuffer<float> renderSongOffline (SoundEngine& engine, const Song& song, double sampleRate, int numSamples,
                                            int blockSize = 512);

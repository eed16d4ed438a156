#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include "engine/playback/SongPlayer.h"

class SoundEngine;

// One block of everything the song and the keys make, in the order every renderer
// keeps: the song player turns the song into track MIDI, the song's automation is
// applied at the block's beat (while it plays), the song clock is stored, the engine
// mixes the layers, buses and master, and the metronome clicks on top. The device
// callback, the offline renderer and the export all render through this one function.
//
// `output` gets channels 0 and 1 from `start` for `numSamples` samples, added to what
// is there (callers clear the region first). `trackMidi` points at the 16 per-track
// buffers, their storage reserved. audio thread (or the one thread that renders offline
// or exports, holding the engine)
void renderPlaybackBlock (SoundEngine& engine, SongPlayer& player, const juce::MidiBuffer& liveMidi,
                          juce::MidiBuffer* trackMidi, int keysTarget, juce::AudioBuffer<float>& output, int start,
                          int numSamples, double sampleRate) noexcept;

// The beat the last rendered block began at: where its first segment started, or, when
// no song played, the playhead. audio thread
double playbackBlockBeat (const SongPlayer& player) noexcept;

// Sets the settings that the song's automation lanes give for the beat into each
// track's layer, every track but `skippedTrack`. With the song's index the lanes come
// already resolved; without it each lane's key is looked up. audio thread
void applySongAutomation (SoundEngine& engine, const Song& song, const PlaybackIndex* index, double beat,
                          int skippedTrack) noexcept;

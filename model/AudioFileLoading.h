#pragma once
#include "model/AudioData.h"
#include <juce_core/juce_core.h>
#include <memory>

// The extensions of the sound files the program reads, "wav;aif;aiff;flac;ogg;mp3;m4a;aac",
// and their wildcard form "*.wav;*.aif;...".
const juce::String& soundFileExtensions();
const juce::String& soundFileWildcards();
bool isSoundFile (const juce::File& file);

// The longest sound that loadAudioData keeps, in seconds; longer files are cut.
constexpr double maxAudioFileSeconds = 900.0;

// Decodes a sound file into two-channel AudioData with its overview, through the program's
// sound file reader (SoundFileReader.h): WAV, AIFF, FLAC, Ogg Vorbis, MP3, m4a, aac and
// mp4. At most 900 seconds are kept; a mono file gives two equal channels. On failure
// returns null and sets `error` to a message that starts or ends with the file's name; on
// success `error` is left as it was. Message thread.
std::shared_ptr<AudioData> loadAudioData (const juce::File& file, juce::String& error);

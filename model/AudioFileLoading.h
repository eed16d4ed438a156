#pragma once
#include "model/AudioData.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>
#include <memory>

// The longest sound that loadAudioData keeps, in seconds; longer files are cut.
constexpr double maxAudioFileSeconds = 900.0;

// Decodes a sound file into two-channel AudioData with its overview: WAV, AIFF, FLAC,
// Ogg Vorbis and MP3 through the framework's readers; m4a, aac and mp4 through the
// system codec. At most 900 seconds are kept; a mono file gives two equal channels.
// On failure returns null and sets `error` to a message that starts or ends with the
// file's name; on success `error` is left as it was. Message thread.
std::shared_ptr<AudioData> loadAudioData (const juce::File& file, juce::String& error);

// True when a reader's header claims a sample rate (1000 to 768000 Hz) and channel count
// (1 to 64) that a real sound file can have; a header beyond them is taken as damaged
// rather than allowed to size a buffer.
bool claimsPlausibleFormat (const juce::AudioFormatReader& reader);

// The number of samples per channel worth reading: the header's length, at most `limit`,
// and no more than the file's `fileBytes` can really hold (a damaged header claiming more
// is not believed).
juce::int64 believableLength (const juce::AudioFormatReader& reader, juce::int64 fileBytes, juce::int64 limit);

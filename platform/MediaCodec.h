#pragma once
#include <juce_core/juce_core.h>
#include <cstdint>
#include <string>
#include <vector>

// The system's media codecs, for the formats the framework does not handle: MP3 is
// written through LAME, and m4a, aac and mp4 sound is read through FFmpeg. Each call is
// self-contained and keeps no state, so calls may run on any thread. Failures come back
// as false with a short lower-case message (UTF-8) that callers put after the file name.

// Writes interleaved 16-bit stereo samples (left then right; an odd last sample is
// ignored) as a constant 256 kbit/s stereo MP3 file at `sampleRate`, replacing the file.
// Its info tag lets decoders trim the encoder's delay and padding (Mp3StreamEncoder).
// True when the whole file was written and finished. The caller deletes a failed file.
bool encodeMp3 (const juce::File& file, const std::vector<int16_t>& samples, int sampleRate, std::string& error);

// Reads the first audio stream of a local m4a, aac or mp4 file as interleaved 32-bit
// float samples at the file's own rate and channel count. `samples` is emptied first and
// ends with at most `maxSeconds` seconds of sound. True when at least one sample was read.
bool decodeWithSystemCodec (const juce::File& file, std::vector<float>& samples, int& channels,
                            double& sampleRate, double maxSeconds, std::string& error);

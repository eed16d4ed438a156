#pragma once
#include <juce_core/juce_core.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Writes a constant 256 kbit/s stereo MP3 file through LAME as the sound arrives, block
// by block, so a long export never has to be held in memory. The file opens with LAME's
// info tag, so decoders that read it give back the sound exactly in time and length. The stream goes to a
// temporary file beside the target, which replaces the target only when finish()
// succeeds; an encoder destroyed before that leaves the target as it was.
//
// Samples are turned into 16 bits on the way in: each float is clamped to -1..1, scaled
// by 32767 and rounded to the nearest integer. Failures come back as false with a short
// lower-case message. One thread at a time (any thread).
class Mp3StreamEncoder
{
public:
    Mp3StreamEncoder();
    ~Mp3StreamEncoder();

    // Prepares the encoder for the target file at the rate. False when the temporary
    // file cannot be made or LAME does not take the rate.
    bool open (const juce::File& target, int sampleRate, std::string& error);

    // Encodes the frames of the two channels and writes what LAME gives back.
    bool write (const float* left, const float* right, int numFrames, std::string& error);

    // Encodes interleaved 16-bit frames (left, right, left, ...) as they are.
    bool writeInterleaved (const int16_t* samples, int numFrames, std::string& error);

    // Flushes the encoder, writes its info tag (delay, padding and length, which decoders
    // use to trim the encoder's silence), closes the file and moves it over the target.
    bool finish (std::string& error);

    // The number of frames handed to write() so far.
    int64_t framesWritten() const noexcept { return frames; }

    Mp3StreamEncoder (const Mp3StreamEncoder&) = delete;
    Mp3StreamEncoder& operator= (const Mp3StreamEncoder&) = delete;

private:
    struct Lame;
    std::unique_ptr<Lame> lame;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::FileOutputStream> out;
    std::vector<short> left16, right16, interleaved16;
    std::vector<unsigned char> encoded;
    int64_t frames = 0;

    bool writeEncoded (int bytes, const char* failure, std::string& error);
};

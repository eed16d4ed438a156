#pragma once
#include <juce_core/juce_core.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The system's media codecs: MP3 is written through LAME, and compressed sound is read
// through FFmpeg (MP3, m4a, aac and mp4), libFLAC (FLAC) and libvorbisfile (Ogg Vorbis),
// whose decoders stop at the last frame a file really holds. Each call is self-contained and keeps no state, so calls may
// run on any thread. Failures come back as false with a short lower-case message (UTF-8)
// that callers put after the file name.

// Writes interleaved 16-bit stereo samples (left then right; an odd last sample is
// ignored) as a constant 256 kbit/s stereo MP3 file at `sampleRate`, replacing the file.
// Its info tag lets decoders trim the encoder's delay and padding (Mp3StreamEncoder).
// True when the whole file was written and finished. The caller deletes a failed file.
bool encodeMp3 (const juce::File& file, const std::vector<int16_t>& samples, int sampleRate, std::string& error);

// The compressed kinds of sound file that FFmpeg decodes, each opened only by its own
// container reader and decoded only by its own codecs.
enum class CompressedSound
{
    mp3,         // MPEG audio layers 1 to 3 (".mp3")
    flac,        // FLAC (".flac")
    oggVorbis,   // Vorbis in Ogg (".ogg")
    mpeg4Audio   // the first audio stream of an m4a, aac or mp4 file
};

// The kind a file's extension names, if any.
std::optional<CompressedSound> compressedSoundKind (const juce::File& file);

// Takes decoded sound piece by piece as it comes out of the decoder, so that nothing is
// sized by what a file's header claims.
class DecodedSoundSink
{
public:
    virtual ~DecodedSoundSink() = default;

    // The stream's channel count (1 to 64) and rate (1 to 768000 Hz), before any sound;
    // false refuses the stream.
    virtual bool begin (int channels, double sampleRate) = 0;

    // The length in frames that the file's header claims, when it claims one, after begin
    // and before any sound. A hint only: a damaged header may claim anything.
    virtual void expectFrames (juce::int64 claimed) { juce::ignoreUnused (claimed); }

    // The bits of each sample as the file stores them, for a format that has them (FLAC),
    // after begin and before any sound.
    virtual void storedBits (int bits) { juce::ignoreUnused (bits); }

    // One decoded piece: `frames` samples of each channel. False when no more is wanted.
    virtual bool take (const float* const* channels, int frames) = 0;

    // Where the next `frames` samples of each channel may be written directly, sparing a
    // copy, or null when the sink wants them through take; a decoder that writes there
    // then calls taken with the same count (false: no more is wanted).
    virtual float* const* roomFor (int frames) { juce::ignoreUnused (frames); return nullptr; }
    virtual bool taken (int frames) { juce::ignoreUnused (frames); return false; }
};

// Decodes the first audio stream of a local file of the given kind into the sink (FLAC
// through libFLAC, Ogg Vorbis through libvorbisfile, the others through FFmpeg), up to
// the end of the sound really decoded (or until the sink wants no more). True when at
// least one frame was decoded; otherwise false with a message in `error`.
bool decodeCompressedSound (const juce::File& file, CompressedSound kind, DecodedSoundSink& sink, std::string& error);

// Reads the first audio stream of a local m4a, aac or mp4 file as interleaved 32-bit
// float samples at the file's own rate and channel count. `samples` is emptied first and
// ends with at most `maxSeconds` seconds of sound, grown as the sound is decoded. True when
// at least one sample was read.
bool decodeWithSystemCodec (const juce::File& file, std::vector<float>& samples, int& channels,
                            double& sampleRate, double maxSeconds, std::string& error);

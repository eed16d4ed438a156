#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <limits>
#include <optional>

// The program's one reader of sound files, behind audio clips, layer samples, pitch
// analysis and single-cycle wave files. WAV and AIFF go through the framework's readers
// once their chunks have been checked against the file's size; MP3, FLAC, Ogg Vorbis and
// m4a, aac and mp4 through FFmpeg, piece by piece, ending at the last frame really
// decoded. No header can size what is read beyond what the file's bytes can hold, and a
// file that asks for more memory than there is gives a message instead of ending the
// program. Only regular files are opened. Message thread (or any one thread at a time).

// Which of the file's channels the sound keeps.
enum class SoundChannels
{
    leftAndRight,   // two channels: the file's first two; a mono file in both
    mixedToOne,     // one channel: the average of all the file's channels
    firstOnly       // one channel: the file's first
};

struct SoundFileOptions
{
    SoundChannels channels = SoundChannels::leftAndRight;
    double maxSeconds = 900.0;                                        // longer sound is cut
    juce::int64 maxFrames = std::numeric_limits<juce::int64>::max();  // and at most this many frames
};

struct DecodedSound
{
    juce::AudioBuffer<float> buffer;   // the channels the options ask for
    double sampleRate = 0.0;           // the file's own rate, not resampled
    int bitsPerSample = 0;             // as the file stores them; 0 for a lossy format
};

// Why a file gave no sound.
struct SoundFileFailure
{
    enum Kind
    {
        notThere,     // nothing at the path, or a folder
        unreadable,   // not a regular file, no reader for it, a damaged header, or too large for memory
        decoder       // FFmpeg's decoder gave up; `message` says why
    };
    Kind kind = unreadable;
    juce::String message;
};

// Reads the file as the options say. Null with `failure` set when it gives no sound; a
// sound may still be shorter than a caller needs.
std::optional<DecodedSound> readSoundFile (const juce::File& file, const SoundFileOptions& options, SoundFileFailure& failure);

// True when a header claims a sample rate (1000 to 768000 Hz) and channel count (1 to 64)
// that a real sound file can have.
bool claimsPlausibleFormat (double sampleRate, int channels);

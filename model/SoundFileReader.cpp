#include "model/SoundFileReader.h"
#include "model/SoundFileChunks.h"
#include "platform/FileKinds.h"
#include "platform/MediaCodec.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <algorithm>
#include <array>
#include <climits>
#include <new>
#include <vector>

namespace
{
// The rates and channel counts a sound file may claim. A header beyond them is taken as
// damaged rather than allowed to size a buffer.
constexpr double lowestSampleRate = 1000.0;
constexpr double highestSampleRate = 768000.0;
constexpr int mostChannels = 64;

// A compressed stream cannot hold more than this many samples per channel in one byte
// (even a silent FLAC stream needs a few bytes per 65535 samples; the smallest MP3 frame
// takes 72 bytes for 576 samples), so decoding stops there whatever the stream says.
constexpr juce::int64 mostSamplesPerByte = 16384;
constexpr juce::int64 mostMp3SamplesPerByte = 64;

// Music compresses to far fewer samples per byte than this (a byte or more per stereo frame
// in FLAC, a tenth of a byte in MP3 or Vorbis), so a claimed length beyond it is not
// believed far enough to reserve room for it.
constexpr juce::int64 usualSamplesPerByte = 16;

int outputChannels (SoundChannels use) { return use == SoundChannels::leftAndRight ? 2 : 1; }

// The frames worth keeping at this rate.
juce::int64 frameLimit (double sampleRate, const SoundFileOptions& options)
{
    const double byTime = std::clamp (sampleRate * options.maxSeconds, 0.0, (double) INT_MAX);
    return std::max<juce::int64> (0, std::min ({ (juce::int64) byTime, options.maxFrames, (juce::int64) INT_MAX }));
}

// Writes `frames` frames of the file's channels into the output channels at `at`.
void keepChannels (float* const* out, int at, const float* const* in, int channels, int frames, SoundChannels use)
{
    switch (use)
    {
        case SoundChannels::leftAndRight:
            std::copy (in[0], in[0] + frames, out[0] + at);
            std::copy (in[channels >= 2 ? 1 : 0], in[channels >= 2 ? 1 : 0] + frames, out[1] + at);
            break;
        case SoundChannels::firstOnly:
            std::copy (in[0], in[0] + frames, out[0] + at);
            break;
        case SoundChannels::mixedToOne:
        {
            const float gain = 1.0f / (float) channels;
            float* o = out[0] + at;
            for (int i = 0; i < frames; ++i)
                o[i] = in[0][i] * gain;
            for (int c = 1; c < channels; ++c)
                juce::FloatVectorOperations::addWithMultiply (o, in[c], gain, frames);
            break;
        }
    }
}

std::optional<DecodedSound> readUncompressed (const juce::File& file, bool aiff, const SoundFileOptions& options,
                                              SoundFileFailure& failure)
{
    std::unique_ptr<juce::FileInputStream> stream (file.createInputStream());
    if (stream == nullptr || ! (aiff ? aiffChunksFit (*stream) : wavChunksFit (*stream)) || ! stream->setPosition (0))
        return std::nullopt;

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aif;
    juce::AudioFormat& format = aiff ? static_cast<juce::AudioFormat&> (aif) : wav;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));
    if (reader == nullptr || ! claimsPlausibleFormat (reader->sampleRate, (int) reader->numChannels))
        return std::nullopt;

    const int channels = (int) reader->numChannels;
    const auto bytesPerFrame = (juce::int64) channels * std::max (1, (int) reader->bitsPerSample / 8);
    const auto length = std::min ({ reader->lengthInSamples, file.getSize() / bytesPerFrame,
                                    frameLimit (reader->sampleRate, options) });

    DecodedSound sound;
    sound.sampleRate = reader->sampleRate;
    sound.bitsPerSample = (int) reader->bitsPerSample;
    sound.buffer.setSize (outputChannels (options.channels), (int) std::max<juce::int64> (length, 0));

    // In pieces, so that a file of many channels needs little more than the sound kept.
    const int piece = std::max (1024, (1 << 20) / channels);
    juce::AudioBuffer<float> part (channels, piece);
    for (juce::int64 at = 0; at < length; at += piece)
    {
        const int count = (int) std::min ((juce::int64) piece, length - at);
        part.clear();
        reader->read (part.getArrayOfWritePointers(), channels, at, count);
        keepChannels (sound.buffer.getArrayOfWritePointers(), (int) at, part.getArrayOfReadPointers(), channels, count,
                      options.channels);
    }
    failure = {};
    return sound;
}

// Keeps what the decoder gives in pieces, so the sound grows only with what was really
// decoded. The first piece takes the length the header claims, as far as a file of usual
// compression could hold it; when the sound fits that piece it becomes the sound itself,
// otherwise the pieces are copied once, at the end, into a buffer of the exact length.
class CollectingSink final : public DecodedSoundSink
{
public:
    CollectingSink (const SoundFileOptions& o, juce::int64 mostFrames, juce::int64 usualFrames)
        : options (o), byteLimit (mostFrames), usualLimit (usualFrames) {}

    void storedBits (int bits) override { bitsPerSample = bits; }

    void expectFrames (juce::int64 claimed) override
    {
        if (pieces.empty())
            firstPieceFrames = (int) std::max<juce::int64> (pieceFrames, std::min ({ claimed, usualLimit, limit }));
    }

    bool begin (int channelCount, double rate) override
    {
        if (! claimsPlausibleFormat (rate, channelCount))
            return false;
        channels = channelCount;
        sampleRate = rate;
        limit = std::min (frameLimit (rate, options), byteLimit);
        begun = true;
        return limit > 0;
    }

    bool take (const float* const* planes, int frames) override
    {
        int done = 0;
        while (done < frames && total < limit)
        {
            if (pieces.empty() || filledInLast == pieces.back().getNumSamples())
            {
                pieces.emplace_back (outputChannels (options.channels), pieces.empty() ? firstPieceFrames : pieceFrames);
                filledInLast = 0;
            }
            const int count = (int) std::min ({ (juce::int64) (frames - done),
                                                (juce::int64) (pieces.back().getNumSamples() - filledInLast), limit - total });
            const float* in[mostChannels];
            for (int c = 0; c < channels; ++c)
                in[c] = planes[c] + done;
            keepChannels (pieces.back().getArrayOfWritePointers(), filledInLast, in, channels, count, options.channels);
            filledInLast += count;
            done += count;
            total += count;
        }
        return total < limit;
    }

    // Room in the current piece, when the file's channels are the sound's channels one for
    // one and the piece holds all of them.
    float* const* roomFor (int frames) override
    {
        const bool oneForOne = options.channels == SoundChannels::leftAndRight ? channels == 2 : channels == 1;
        if (! oneForOne || frames <= 0 || total + frames > limit || pieces.empty()
            || filledInLast + frames > pieces.back().getNumSamples())
            return nullptr;
        for (int c = 0; c < pieces.back().getNumChannels(); ++c)
            room[(size_t) c] = pieces.back().getWritePointer (c, filledInLast);
        return room.data();
    }

    bool taken (int frames) override
    {
        filledInLast += frames;
        total += frames;
        return total < limit;
    }

    DecodedSound sound()
    {
        DecodedSound result;
        result.sampleRate = sampleRate;
        result.bitsPerSample = bitsPerSample;
        if (pieces.size() == 1)
        {
            result.buffer = std::move (pieces.front());
            result.buffer.setSize (result.buffer.getNumChannels(), (int) total, true, false, true);
            return result;
        }
        result.buffer.setSize (outputChannels (options.channels), (int) total);
        int at = 0;
        for (const auto& p : pieces)
        {
            const int count = std::min (p.getNumSamples(), (int) total - at);
            for (int c = 0; c < result.buffer.getNumChannels(); ++c)
                result.buffer.copyFrom (c, at, p, c, 0, count);
            at += count;
        }
        return result;
    }

    bool begun = false;

private:
    static constexpr int pieceFrames = 1 << 16;
    const SoundFileOptions& options;
    juce::int64 byteLimit, usualLimit;
    int firstPieceFrames = pieceFrames;
    int channels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    juce::int64 limit = 0, total = 0;
    std::vector<juce::AudioBuffer<float>> pieces;
    int filledInLast = 0;
    std::array<float*, 2> room {};
};

std::optional<DecodedSound> readCompressed (const juce::File& file, CompressedSound kind, const SoundFileOptions& options,
                                            SoundFileFailure& failure)
{
    const auto perByte = kind == CompressedSound::mp3 ? mostMp3SamplesPerByte : mostSamplesPerByte;
    CollectingSink sink (options, file.getSize() * perByte, file.getSize() * usualSamplesPerByte);
    std::string message;
    const bool decoded = decodeCompressedSound (file, kind, sink, message);

    if (decoded || (sink.begun && message == "it has no sound in it"))
    {
        failure = {};
        return sink.sound();
    }

    // m4a, aac and mp4 tell what the decoder said; the other kinds, which a reader of the
    // program's own is expected to open, are simply unreadable.
    if (kind == CompressedSound::mpeg4Audio)
        failure = { SoundFileFailure::decoder, juce::String::fromUTF8 (message.c_str()) };
    return std::nullopt;
}
} // namespace

bool claimsPlausibleFormat (double sampleRate, int channels)
{
    return sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate && channels >= 1 && channels <= mostChannels;
}

std::optional<DecodedSound> readSoundFile (const juce::File& file, const SoundFileOptions& options, SoundFileFailure& failure)
{
    failure = { SoundFileFailure::unreadable, {} };
    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
    {
        failure.kind = SoundFileFailure::notThere;
        return std::nullopt;
    }

    // A FIFO or a device would block the reader or never end.
    if (! isRegularFile (file))
        return std::nullopt;

    try
    {
        if (file.hasFileExtension ("wav;bwf"))
            return readUncompressed (file, false, options, failure);
        if (file.hasFileExtension ("aif;aiff"))
            return readUncompressed (file, true, options, failure);
        if (const auto kind = compressedSoundKind (file))
            return readCompressed (file, *kind, options, failure);
    }
    catch (const std::bad_alloc&)
    {
        // A sound larger than the memory there is: refused like a damaged file.
        failure = { SoundFileFailure::unreadable, {} };
    }
    return std::nullopt;
}

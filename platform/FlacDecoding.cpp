/*
 * Turns a FLAC file into planar floats for a DecodedSoundSink. decodeFlacSound steps libFLAC
 * through the file, and within each step libFLAC calls back readMetadata or writeFrame, which
 * share one Decoding object through the client data pointer. The sink is begun once, from
 * STREAMINFO when that comes first, else from the first frame's header. The callbacks leave flags
 * in Decoding, and the loop and the closing checks go by those to choose the result and its
 * message.
 */
#include "platform/FlacDecoding.h"
#include <FLAC/stream_decoder.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <array>
#include <memory>

namespace
{
constexpr int mostChannels = 64;

struct DecoderDeleter
{
    void operator() (FLAC__StreamDecoder* d) const noexcept { FLAC__stream_decoder_delete (d); }
};

// What the callbacks share: the sink, the stream's form and a buffer reused for each frame.
struct Decoding
{
    DecodedSoundSink& sink;
    unsigned channels = 0, sampleRate = 0;
    bool begun = false, refused = false, anySound = false;
    std::vector<float> floats;
    std::array<const float*, mostChannels> planes {};

    // Sets begun even when the stream is refused, so the sink is never asked twice. The channel
    // count is checked before the sink sees it, since planes has room for mostChannels pointers.
    bool begin (unsigned channelCount, unsigned rate)
    {
        channels = channelCount;
        sampleRate = rate;
        begun = true;
        refused = channels == 0 || channels > (unsigned) mostChannels || ! sink.begin ((int) channels, (double) rate);
        return ! refused;
    }
};

FLAC__StreamDecoderWriteStatus writeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                           const FLAC__int32* const buffer[], void* data)
{
    auto& d = *static_cast<Decoding*> (data);
    const auto& header = frame->header;
    if (! d.begun && ! d.begin (header.channels, header.sample_rate))
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

    // A frame of another form than the stream's cannot join the sound: it ends there.
    if (d.refused || header.channels != d.channels || header.bits_per_sample < 4 || header.bits_per_sample > 32)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

    const size_t frames = header.blocksize;
    if (d.floats.size() < frames * d.channels)
        d.floats.resize (frames * d.channels);

    // Samples are signed integers of bits_per_sample bits, so 16 bits give 1/32768: -32768 becomes
    // -1.0 and 32767 just under 1.0. The unsigned 64-bit shift also holds 32 bits, where 1 << 31
    // would overflow an int.
    const float scale = 1.0f / (float) (1ull << (header.bits_per_sample - 1));
    // Set before the sink is asked, so a sink that stops at the very first frame still counts as a
    // successful decode.
    d.anySound = d.anySound || frames > 0;
    if (float* const* room = d.sink.roomFor ((int) frames))
    {
        for (unsigned c = 0; c < d.channels; ++c)
            juce::FloatVectorOperations::convertFixedToFloat (room[c], buffer[c], scale, (int) frames);
        return d.sink.taken ((int) frames) ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    for (unsigned c = 0; c < d.channels; ++c)
    {
        // Channels lie one after another, spaced by this frame's own block size: with 4096 frames
        // the second starts at float 4096, and a shorter last block packs them closer.
        float* out = d.floats.data() + c * frames;
        juce::FloatVectorOperations::convertFixedToFloat (out, buffer[c], scale, (int) frames);
        d.planes[c] = out;
    }
    return frames == 0 || d.sink.take (d.planes.data(), (int) frames) ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE
                                                                      : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
}

void readMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
{
    auto& d = *static_cast<Decoding*> (data);
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO && ! d.begun)
    {
        const auto& info = metadata->data.stream_info;
        // This callback has no status to return; the refused flag is what stops the loop in
        // decodeFlacSound.
        if (! d.begin (info.channels, info.sample_rate))
            return;
        d.sink.storedBits ((int) info.bits_per_sample);
        // A total of 0 means the length is unknown, so no hint is given. The cap keeps the value
        // within a signed 64-bit integer.
        if (info.total_samples > 0)
            d.sink.expectFrames ((juce::int64) std::min<FLAC__uint64> (info.total_samples, (FLAC__uint64) 1 << 62));
    }
}

// A damaged frame is skipped by the decoder itself; the sound goes on.
void noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}
} // namespace

bool decodeFlacSound (const juce::File& file, DecodedSoundSink& sink, std::string& error)
{
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder (FLAC__stream_decoder_new());
    Decoding decoding { sink, 0, 0, false, false, false, {}, {} };
    if (decoder == nullptr
        || FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), writeFrame, readMetadata,
                                           noteError, &decoding) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        error = "the system could not open it";
        return false;
    }

    // Frame by frame, so that a stream whose sync is lost ends rather than searching on.
    while (! decoding.refused)
    {
        // False is not yet a failure: a sink that wants no more ends here too, through the abort
        // status. What was decoded before decides the result below.
        if (! FLAC__stream_decoder_process_single (decoder.get()))
            break;
        const auto state = FLAC__stream_decoder_get_state (decoder.get());
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED)
            break;
    }
    FLAC__stream_decoder_finish (decoder.get());

    if (decoding.refused || ! decoding.begun)
    {
        error = "there is no sound in it the system can decode";
        return false;
    }
    if (! decoding.anySound)
    {
        error = "it has no sound in it";
        return false;
    }
    return true;
}

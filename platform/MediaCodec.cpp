#include "platform/MediaCodec.h"
#include "platform/FlacDecoding.h"
#include "platform/VorbisDecoding.h"

#include "platform/Mp3StreamEncoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

//==============================================================================
// MP3 through LAME

bool encodeMp3 (const juce::File& file, const std::vector<int16_t>& samples, int sampleRate, std::string& error)
{
    Mp3StreamEncoder encoder;
    if (! encoder.open (file, sampleRate, error))
        return false;

    const int totalFrames = (int) (samples.size() / 2); // an odd last sample is ignored
    const int chunkFrames = std::max (1, sampleRate / 10); // 100 ms

    for (int position = 0; position < totalFrames; position += chunkFrames)
        if (! encoder.writeInterleaved (samples.data() + (ptrdiff_t) position * 2,
                                        std::min (chunkFrames, totalFrames - position), error))
            return false;

    return encoder.finish (error);
}

//==============================================================================
// Compressed sound through FFmpeg

namespace
{
// Each kind is opened only by its own containers; FFmpeg is never asked to guess another.
// (FLAC and Ogg Vorbis never come this way.)
const char* demuxersFor (CompressedSound kind)
{
    return kind == CompressedSound::mp3 ? "mp3" : "mov,mp4,m4a,3gp,3g2,mj2,aac";
}

// The codecs each kind may hold; m4a, aac and mp4 take any audio codec FFmpeg has.
bool codecAllowed (CompressedSound kind, AVCodecID codec)
{
    if (kind == CompressedSound::mp3)
        return codec == AV_CODEC_ID_MP3 || codec == AV_CODEC_ID_MP2 || codec == AV_CODEC_ID_MP1;
    return true;
}

// A stream claiming more than this is taken as damaged rather than allowed to size
// anything.
constexpr int mostChannels = 64;
constexpr int highestSampleRate = 768000;

struct FormatCloser
{
    void operator() (AVFormatContext* context) const noexcept { avformat_close_input (&context); }
};
struct CodecFreer
{
    void operator() (AVCodecContext* context) const noexcept { avcodec_free_context (&context); }
};
struct ResamplerFreer
{
    void operator() (SwrContext* context) const noexcept { swr_free (&context); }
};
struct PacketFreer
{
    void operator() (AVPacket* packet) const noexcept { av_packet_free (&packet); }
};
struct FrameFreer
{
    void operator() (AVFrame* frame) const noexcept { av_frame_free (&frame); }
};

// Opens a local file with FFmpeg: only the "file" protocol is allowed and the path is
// handed over as an explicit file: address, so no part of it is read as another
// protocol, a device or a network address; only the kind's demuxers may claim it.
std::unique_ptr<AVFormatContext, FormatCloser> openLocalFile (const juce::File& file, CompressedSound kind)
{
    AVDictionary* options = nullptr;
    av_dict_set (&options, "protocol_whitelist", "file", 0);
    av_dict_set (&options, "format_whitelist", demuxersFor (kind), 0);

    AVFormatContext* context = nullptr;
    const auto address = ("file:" + file.getFullPathName()).toStdString();
    const int result = avformat_open_input (&context, address.c_str(), nullptr, &options);
    av_dict_free (&options);

    if (result < 0)
        return nullptr; // FFmpeg freed the context itself

    return std::unique_ptr<AVFormatContext, FormatCloser> (context);
}

// Hands decoded frames to the sink as planar floats: directly when the decoder already
// gives them so (MP3, Vorbis, AAC), else converted by FFmpeg's resampler (a change of
// sample format only, never of rate or channels) into a buffer reused from frame to frame.
class FrameConverter
{
public:
    FrameConverter (int channelCount, int rate) : channels (channelCount), sampleRate (rate) {}

    // False when the frame cannot join the sound (another form than the stream's) or the
    // sink wants no more.
    bool pass (const AVFrame& frame, DecodedSoundSink& sink)
    {
        if (frame.ch_layout.nb_channels != channels || frame.sample_rate != sampleRate || frame.nb_samples <= 0)
            return false;
        if (format < 0)
            format = frame.format;
        if (frame.format != format)
            return false;

        if (format == AV_SAMPLE_FMT_FLTP)
        {
            for (int c = 0; c < channels; ++c)
                planes[(size_t) c] = reinterpret_cast<const float*> (frame.extended_data[c]);
            return sink.take (planes.data(), frame.nb_samples);
        }

        // FLAC's planar integers are scaled here directly, faster than through the resampler.
        if (format == AV_SAMPLE_FMT_S16P || format == AV_SAMPLE_FMT_S32P)
        {
            const auto frames = (size_t) frame.nb_samples;
            makeRoom (frames);
            for (int c = 0; c < channels; ++c)
            {
                float* out = converted.data() + (size_t) c * roomPerChannel;
                if (format == AV_SAMPLE_FMT_S16P)
                {
                    const auto* in = reinterpret_cast<const int16_t*> (frame.extended_data[c]);
                    for (size_t i = 0; i < frames; ++i)
                        out[i] = (float) in[i] * (1.0f / 32768.0f);
                }
                else
                {
                    const auto* in = reinterpret_cast<const int32_t*> (frame.extended_data[c]);
                    for (size_t i = 0; i < frames; ++i)
                        out[i] = (float) in[i] * (1.0f / 2147483648.0f);
                }
                planes[(size_t) c] = out;
            }
            return sink.take (planes.data(), frame.nb_samples);
        }

        if (resampler == nullptr && ! makeResampler (frame))
            return false;

        const int room = swr_get_out_samples (resampler.get(), frame.nb_samples);
        if (room <= 0)
            return false;
        makeRoom ((size_t) room);

        std::array<uint8_t*, mostChannels> outputs {};
        for (int c = 0; c < channels; ++c)
        {
            outputs[(size_t) c] = reinterpret_cast<uint8_t*> (converted.data() + (size_t) c * roomPerChannel);
            planes[(size_t) c] = converted.data() + (size_t) c * roomPerChannel;
        }
        const int frames = swr_convert (resampler.get(), outputs.data(), room,
                                        const_cast<const uint8_t**> (frame.extended_data), frame.nb_samples);
        if (frames < 0)
            return false;
        return frames == 0 || sink.take (planes.data(), frames);
    }

private:
    void makeRoom (size_t frames)
    {
        if (frames > roomPerChannel)
        {
            roomPerChannel = frames;
            converted.resize (roomPerChannel * (size_t) channels);
        }
    }

    bool makeResampler (const AVFrame& first)
    {
        SwrContext* context = nullptr;
        AVChannelLayout layout = first.ch_layout;   // FFmpeg 5.1 takes the layouts by non-const pointer
        if (swr_alloc_set_opts2 (&context, &layout, AV_SAMPLE_FMT_FLTP, sampleRate,
                                 &layout, (AVSampleFormat) first.format, sampleRate, 0, nullptr) < 0)
            return false;
        resampler.reset (context);
        return swr_init (context) >= 0;
    }

    int channels, sampleRate;
    int format = -1;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler;
    std::vector<float> converted;
    size_t roomPerChannel = 0;
    std::array<const float*, mostChannels> planes {};
};
} // namespace

std::optional<CompressedSound> compressedSoundKind (const juce::File& file)
{
    const auto extension = file.getFileExtension().trimCharactersAtStart (".");
    if (extension.equalsIgnoreCase ("mp3"))
        return CompressedSound::mp3;
    if (extension.equalsIgnoreCase ("flac"))
        return CompressedSound::flac;
    if (extension.equalsIgnoreCase ("ogg"))
        return CompressedSound::oggVorbis;
    if (extension.equalsIgnoreCase ("m4a") || extension.equalsIgnoreCase ("aac") || extension.equalsIgnoreCase ("mp4"))
        return CompressedSound::mpeg4Audio;
    return std::nullopt;
}

bool decodeCompressedSound (const juce::File& file, CompressedSound kind, DecodedSoundSink& sink, std::string& error)
{
    // FLAC and Vorbis go through their own libraries, which decode FLAC faster than FFmpeg
    // and give Vorbis whole, in its own channel order, as the framework's reader did; they
    // too end at the last frame there is.
    if (kind == CompressedSound::flac || kind == CompressedSound::oggVorbis)
    {
        if (! file.existsAsFile())
        {
            error = "the system could not open it";
            return false;
        }
        return kind == CompressedSound::flac ? decodeFlacSound (file, sink, error) : decodeVorbisSound (file, sink, error);
    }

    // FFmpeg's own diagnostics would only clutter the program's output: what went wrong
    // comes back as the message.
    static std::once_flag quietened;
    std::call_once (quietened, [] { av_log_set_level (AV_LOG_QUIET); });

    std::unique_ptr<AVFormatContext, FormatCloser> format;
    if (file.existsAsFile())
        format = openLocalFile (file, kind);

    if (format == nullptr)
    {
        error = "the system could not open it";
        return false;
    }

    const auto noSound = [&error]
    {
        error = "there is no sound in it the system can decode";
        return false;
    };

    if (avformat_find_stream_info (format.get(), nullptr) < 0)
        return noSound();

    // The first audio stream; every other stream is skipped unread.
    int streamIndex = -1;
    for (unsigned int i = 0; i < format->nb_streams; ++i)
    {
        if (streamIndex < 0 && format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            streamIndex = (int) i;
        else
            format->streams[i]->discard = AVDISCARD_ALL;
    }
    if (streamIndex < 0)
        return noSound();

    const AVCodecParameters* parameters = format->streams[streamIndex]->codecpar;
    if (! codecAllowed (kind, parameters->codec_id))
        return noSound();
    const AVCodec* codec = avcodec_find_decoder (parameters->codec_id);
    if (codec == nullptr)
        return noSound();

    std::unique_ptr<AVCodecContext, CodecFreer> decoder (avcodec_alloc_context3 (codec));
    if (decoder == nullptr
        || avcodec_parameters_to_context (decoder.get(), parameters) < 0
        || avcodec_open2 (decoder.get(), codec, nullptr) < 0)
        return noSound();

    const int channels = decoder->ch_layout.nb_channels;
    const int rate = decoder->sample_rate;
    if (channels <= 0 || channels > mostChannels || rate <= 0 || rate > highestSampleRate)
        return noSound();

    std::unique_ptr<AVPacket, PacketFreer> packet (av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame (av_frame_alloc());
    if (packet == nullptr || frame == nullptr || ! sink.begin (channels, (double) rate))
        return noSound();

    const AVStream* stream = format->streams[streamIndex];
    if (stream->duration > 0 && stream->time_base.num > 0 && stream->time_base.den > 0)
    {
        const double seconds = (double) stream->duration * stream->time_base.num / stream->time_base.den;
        if (seconds > 0.0 && seconds < 1.0e9)
            sink.expectFrames ((juce::int64) (seconds * rate));
    }

    FrameConverter converter (channels, rate);
    bool anySound = false;

    // Takes every frame the decoder has ready: true while more may follow, false once the
    // sink wants no more or the sound cannot go on.
    const auto drain = [&]
    {
        for (;;)
        {
            if (avcodec_receive_frame (decoder.get(), frame.get()) < 0)
                return true;
            const bool taken = converter.pass (*frame, sink);
            anySound = anySound || frame->nb_samples > 0;
            av_frame_unref (frame.get());
            if (! taken)
                return false;
        }
    };

    for (bool going = true; going;)
    {
        if (av_read_frame (format.get(), packet.get()) < 0)
        {
            avcodec_send_packet (decoder.get(), nullptr); // end of stream: flush the decoder
            drain();
            break;
        }

        if (packet->stream_index == streamIndex)
        {
            // A damaged packet that the decoder rejects is skipped; the sound goes on.
            int sent = avcodec_send_packet (decoder.get(), packet.get());
            if (sent == AVERROR (EAGAIN) && drain())
                sent = avcodec_send_packet (decoder.get(), packet.get());
            if (sent >= 0)
                going = drain();
        }
        av_packet_unref (packet.get());
    }

    if (! anySound)
    {
        error = "it has no sound in it";
        return false;
    }
    return true;
}

namespace
{
// Interleaves what the decoder gives, up to a limit of frames.
class InterleavingSink final : public DecodedSoundSink
{
public:
    InterleavingSink (std::vector<float>& out, double seconds) : samples (out), maxSeconds (seconds) {}

    bool begin (int channelCount, double rate) override
    {
        channels = channelCount;
        sampleRate = rate;
        limitFrames = maxSeconds > 0.0 ? (size_t) (rate * maxSeconds) : 0;
        return limitFrames > 0;
    }

    bool take (const float* const* planes, int frames) override
    {
        const size_t have = samples.size() / (size_t) channels;
        const size_t count = std::min ((size_t) frames, limitFrames - have);
        const size_t start = samples.size();
        samples.resize (start + count * (size_t) channels);
        for (size_t f = 0; f < count; ++f)
            for (int c = 0; c < channels; ++c)
                samples[start + f * (size_t) channels + (size_t) c] = planes[c][f];
        return have + count < limitFrames;
    }

    std::vector<float>& samples;
    double maxSeconds;
    int channels = 0;
    double sampleRate = 0.0;
    size_t limitFrames = 0;
};
} // namespace

bool decodeWithSystemCodec (const juce::File& file, std::vector<float>& samples, int& channels,
                            double& sampleRate, double maxSeconds, std::string& error)
{
    samples.clear();
    if (compressedSoundKind (file) != CompressedSound::mpeg4Audio)
    {
        error = "the system could not open it";
        return false;
    }

    InterleavingSink sink (samples, maxSeconds);
    const bool decoded = decodeCompressedSound (file, CompressedSound::mpeg4Audio, sink, error);
    if (sink.channels > 0)
    {
        channels = sink.channels;
        sampleRate = sink.sampleRate;
    }
    if (decoded && samples.empty())
    {
        error = "it has no sound in it";
        return false;
    }
    return decoded;
}

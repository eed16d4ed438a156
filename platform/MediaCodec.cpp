#include "platform/MediaCodec.h"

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
// m4a, aac and mp4 through FFmpeg

namespace
{
// Only these containers come this way; FFmpeg is never asked to guess another.
const char* const allowedDemuxers = "mov,mp4,m4a,3gp,3g2,mj2,aac";

// A stream claiming more than this is taken as damaged rather than allowed to size a
// buffer.
constexpr int mostChannels = 64;
constexpr int highestSampleRate = 768000;

bool hasSystemCodecExtension (const juce::File& file)
{
    const auto extension = file.getFileExtension().trimCharactersAtStart (".");
    return extension.equalsIgnoreCase ("m4a") || extension.equalsIgnoreCase ("aac") || extension.equalsIgnoreCase ("mp4");
}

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
// protocol, a device or a network address; only the allowed demuxers may claim it.
std::unique_ptr<AVFormatContext, FormatCloser> openLocalFile (const juce::File& file)
{
    AVDictionary* options = nullptr;
    av_dict_set (&options, "protocol_whitelist", "file", 0);
    av_dict_set (&options, "format_whitelist", allowedDemuxers, 0);

    AVFormatContext* context = nullptr;
    const auto address = ("file:" + file.getFullPathName()).toStdString();
    const int result = avformat_open_input (&context, address.c_str(), nullptr, &options);
    av_dict_free (&options);

    if (result < 0)
        return nullptr; // FFmpeg freed the context itself

    return std::unique_ptr<AVFormatContext, FormatCloser> (context);
}

// Converts one decoded frame to interleaved float and appends it to `samples`.
bool appendFrame (SwrContext* resampler, const AVFrame* frame, int channels, std::vector<float>& samples)
{
    const int room = swr_get_out_samples (resampler, frame->nb_samples);
    if (room < 0)
        return false;

    const size_t start = samples.size();
    samples.resize (start + (size_t) room * (size_t) channels);

    auto* output = reinterpret_cast<uint8_t*> (samples.data() + start);
    const int converted = swr_convert (resampler, &output, room,
                                       const_cast<const uint8_t**> (frame->extended_data), frame->nb_samples);
    if (converted < 0)
    {
        samples.resize (start);
        return false;
    }

    samples.resize (start + (size_t) converted * (size_t) channels);
    return true;
}
} // namespace

bool decodeWithSystemCodec (const juce::File& file, std::vector<float>& samples, int& channels,
                            double& sampleRate, double maxSeconds, std::string& error)
{
    // FFmpeg's own diagnostics would only clutter the program's output: what went wrong
    // comes back as the message.
    static std::once_flag quietened;
    std::call_once (quietened, [] { av_log_set_level (AV_LOG_QUIET); });

    samples.clear();

    std::unique_ptr<AVFormatContext, FormatCloser> format;
    if (file.existsAsFile() && hasSystemCodecExtension (file))
        format = openLocalFile (file);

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
    const AVCodec* codec = avcodec_find_decoder (parameters->codec_id);
    if (codec == nullptr)
        return noSound();

    std::unique_ptr<AVCodecContext, CodecFreer> decoder (avcodec_alloc_context3 (codec));
    if (decoder == nullptr
        || avcodec_parameters_to_context (decoder.get(), parameters) < 0
        || avcodec_open2 (decoder.get(), codec, nullptr) < 0)
        return noSound();

    const int streamChannels = decoder->ch_layout.nb_channels;
    const int streamRate = decoder->sample_rate;
    if (streamChannels <= 0 || streamChannels > mostChannels || streamRate <= 0 || streamRate > highestSampleRate)
        return noSound();

    channels = streamChannels;
    sampleRate = (double) streamRate;

    const auto limitFrames = maxSeconds > 0.0 ? (long long) (sampleRate * maxSeconds) : 0LL;
    const auto limit = (size_t) limitFrames * (size_t) channels;

    // Room for the sound the container says it holds (at most the limit), so that a long
    // file is not copied over and over as the vector grows.
    if (format->duration > 0)
    {
        const double seconds = (double) format->duration / AV_TIME_BASE + 1.0;
        const auto expected = (size_t) std::min ((double) limit, seconds * sampleRate * channels);
        samples.reserve (expected);
    }

    std::unique_ptr<AVPacket, PacketFreer> packet (av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame (av_frame_alloc());
    if (packet == nullptr || frame == nullptr)
        return noSound();

    // Interleaved float at the stream's own rate and channel layout: a change of sample
    // format only, never of rate or channels. Made for the first decoded frame, whose
    // sample format is then the stream's.
    std::unique_ptr<SwrContext, ResamplerFreer> resampler;
    int streamFormat = -1;

    const auto makeResampler = [&] (AVFrame& first)
    {
        SwrContext* context = nullptr;
        if (swr_alloc_set_opts2 (&context, &first.ch_layout, AV_SAMPLE_FMT_FLT, streamRate,
                                 &first.ch_layout, (AVSampleFormat) first.format, streamRate, 0, nullptr) < 0)
            return false;
        resampler.reset (context);
        streamFormat = first.format;
        return swr_init (context) >= 0;
    };

    // Takes every frame the decoder has ready: true while more may follow, false once the
    // limit is reached or the sound cannot go on.
    const auto drain = [&]
    {
        while (samples.size() < limit)
        {
            if (avcodec_receive_frame (decoder.get(), frame.get()) < 0)
                return true;

            // A frame whose form differs from the stream's cannot be interleaved with the
            // rest: the sound ends there.
            bool appended = frame->ch_layout.nb_channels == channels && frame->sample_rate == streamRate
                         && (resampler != nullptr || makeResampler (*frame))
                         && frame->format == streamFormat
                         && appendFrame (resampler.get(), frame.get(), channels, samples);
            av_frame_unref (frame.get());
            if (! appended)
                return false;
        }
        return false;
    };

    bool going = limit > 0;
    while (going)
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

    if (samples.size() > limit)
        samples.resize (limit);

    if (samples.empty())
    {
        error = "it has no sound in it";
        return false;
    }
    return true;
}

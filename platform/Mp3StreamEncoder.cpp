/*
 * Encodes 16-bit stereo sound, or floats converted to it, into an MP3 file through LAME. The calls
 * go in order: open, then write or writeInterleaved as often as needed, then finish. Encoded bytes
 * pass through one shared buffer and writeEncoded into a temporary file, which takes the target's
 * place only at the end of a successful finish. A stream counts as open while both lame and out
 * are set; the write calls and finish report an error otherwise.
 */
#include "platform/Mp3StreamEncoder.h"

extern "C"
{
#include <lame/lame.h>
}

#include <algorithm>
#include <cmath>

namespace
{
constexpr int bitRateKbps = 256;
constexpr int lameQuality = 3; // LAME's 0 (best, slowest) to 9; 3 is near-best at a fair speed

// Room LAME asks for when encoding `frames` frames: 1.25 times the frames plus 7200 bytes.
size_t encodedBytesFor (int frames)
{
    // 4410 frames (100 ms at 44100 Hz) give 5512 + 7200 = 12712 bytes. The cast comes first so
    // that the multiplication is not done in int.
    return (size_t) frames * 5 / 4 + 7200;
}

short toPcm16 (float x) noexcept
{
    return (short) std::lround (juce::jlimit (-1.0f, 1.0f, x) * 32767.0f);
}
} // namespace

// Owns one LAME encoder. lame_init may return null, so open tests flags before it sets anything.
struct Mp3StreamEncoder::Lame
{
    lame_global_flags* flags = lame_init();
    ~Lame()
    {
        if (flags != nullptr)
            lame_close (flags);
    }
};

Mp3StreamEncoder::Mp3StreamEncoder() = default;

Mp3StreamEncoder::~Mp3StreamEncoder()
{
    // An unfinished stream is dropped with its temporary file; the target is untouched.
    out.reset();
    // The stream is closed by now, so the file can be deleted. After a successful finish temporary
    // is null and there is nothing to remove.
    if (temporary != nullptr)
        temporary->deleteTemporaryFile();
}

bool Mp3StreamEncoder::open (const juce::File& target, int sampleRate, std::string& error)
{
    frames = 0;
    // Opening again drops an unfinished stream: its output is closed before the assignment below
    // destroys the old TemporaryFile.
    out.reset();
    temporary = std::make_unique<juce::TemporaryFile> (target);
    out = std::make_unique<juce::FileOutputStream> (temporary->getFile(), 16384);

    if (! out->openedOk())
    {
        error = "the system could not make an MP3 file there";
        out.reset();
        return false;
    }

    lame = std::make_unique<Lame>();
    auto* f = lame->flags;

    // The order matters: the null test guards every later call, lame_init_params must follow all
    // the settings, and the output rate is final only after it. 44100 Hz passes; 96000 Hz, which
    // is no MP3 rate, ends in the error below.
    const bool ready = f != nullptr && sampleRate > 0
                    && lame_set_num_channels (f, 2) == 0
                    && lame_set_in_samplerate (f, sampleRate) == 0
                    && lame_set_out_samplerate (f, sampleRate) == 0
                    && lame_set_mode (f, JOINT_STEREO) == 0
                    && lame_set_VBR (f, vbr_off) == 0
                    && lame_set_brate (f, bitRateKbps) == 0
                    && lame_set_quality (f, lameQuality) == 0
                    // The first frame is an info tag giving the encoder's delay and padding,
                    // so that decoders trim both and the sound keeps its time and length.
                    && lame_set_bWriteVbrTag (f, 1) == 0
                    && lame_init_params (f) >= 0
                    // LAME keeps the rate only when MP3 can carry it; it never resamples here.
                    && lame_get_out_samplerate (f) == sampleRate;

    if (! ready)
    {
        error = "the system's MP3 encoder does not take " + std::to_string (sampleRate) + " Hz sound";
        lame.reset();
        out.reset();
        return false;
    }

    return true;
}

// LAME returns a negative count for an error and 0 when it has only stored the input for a later
// frame, so 0 is a success with nothing to write.
bool Mp3StreamEncoder::writeEncoded (int bytes, const char* failure, std::string& error)
{
    if (bytes < 0 || (bytes > 0 && ! out->write (encoded.data(), (size_t) bytes)))
    {
        error = failure;
        return false;
    }
    return true;
}

bool Mp3StreamEncoder::write (const float* left, const float* right, int numFrames, std::string& error)
{
    if (lame == nullptr || out == nullptr)
    {
        error = "the system's MP3 encoder stopped part way";
        return false;
    }

    if (numFrames <= 0)
        return true;

    // The two buffers grow together and never shrink, so testing one size is enough.
    if (left16.size() < (size_t) numFrames)
    {
        left16.resize ((size_t) numFrames);
        right16.resize ((size_t) numFrames);
    }

    for (int i = 0; i < numFrames; ++i)
    {
        left16[(size_t) i] = toPcm16 (left[i]);
        right16[(size_t) i] = toPcm16 (right[i]);
    }

    const size_t room = encodedBytesFor (numFrames);
    if (encoded.size() < room)
        encoded.resize (room);

    const int bytes = lame_encode_buffer (lame->flags, left16.data(), right16.data(), numFrames,
                                          encoded.data(), (int) encoded.size());
    frames += numFrames;
    return writeEncoded (bytes, "the system's MP3 encoder stopped part way", error);
}

// Like write, but the samples are already 16-bit and need no scaling. numFrames counts left and
// right pairs, so 4410 frames read 8820 values.
bool Mp3StreamEncoder::writeInterleaved (const int16_t* samples, int numFrames, std::string& error)
{
    if (lame == nullptr || out == nullptr)
    {
        error = "the system's MP3 encoder stopped part way";
        return false;
    }

    if (numFrames <= 0)
        return true;

    // LAME takes a writable buffer.
    if (interleaved16.size() < (size_t) numFrames * 2)
        interleaved16.resize ((size_t) numFrames * 2);
    std::copy_n (samples, (size_t) numFrames * 2, interleaved16.begin());

    const size_t room = encodedBytesFor (numFrames);
    if (encoded.size() < room)
        encoded.resize (room);

    const int bytes = lame_encode_buffer_interleaved (lame->flags, interleaved16.data(), numFrames, encoded.data(),
                                                      (int) encoded.size());
    frames += numFrames;
    return writeEncoded (bytes, "the system's MP3 encoder stopped part way", error);
}

bool Mp3StreamEncoder::finish (std::string& error)
{
    const char* failure = "the system could not finish the MP3 file";

    if (lame == nullptr || out == nullptr)
    {
        error = failure;
        return false;
    }

    // LAME asks for at least 7200 bytes when flushing, and the buffer is still empty if nothing
    // was written before.
    if (encoded.size() < 7200)
        encoded.resize (7200);

    const int bytes = lame_encode_flush (lame->flags, encoded.data(), (int) encoded.size());
    if (! writeEncoded (bytes, failure, error))
    {
        lame.reset();
        return false;
    }

    // The info tag, now that the frame count and the padding are known, over the
    // placeholder frame that opens the stream.
    const size_t tagBytes = lame_get_lametag_frame (lame->flags, encoded.data(), encoded.size());
    // The tag is already copied into encoded, so the encoder can go; from here on further writes
    // are refused.
    lame.reset();
    // When the buffer is too small LAME returns the size it needs and copies nothing, hence the
    // upper bound; 0 means there is no tag.
    if (tagBytes > 0 && tagBytes <= encoded.size()
        && ! (out->setPosition (0) && out->write (encoded.data(), tagBytes)))
    {
        error = failure;
        return false;
    }

    // Flushing first lets the status include bytes that were still buffered, and closing comes
    // before the file is moved.
    out->flush();
    const bool written = ! out->getStatus().failed();
    out.reset();

    // A failed write skips the replacement, leaving the target as it was and the temporary file
    // for the destructor to delete.
    if (! written || ! temporary->overwriteTargetFileWithTemporary())
    {
        error = failure;
        return false;
    }

    temporary.reset();
    return true;
}

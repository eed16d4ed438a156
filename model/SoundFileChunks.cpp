#include "model/SoundFileChunks.h"

namespace
{
constexpr int mostChannels = 64;

// The sample sizes the framework's readers take. Beyond them its readers compute a frame
// larger than their read buffer and never get through one.
bool knownSampleSize (int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64; }

// The 18 speaker positions a WAVE_FORMAT_EXTENSIBLE channel mask may name.
constexpr juce::uint32 knownSpeakers = (1u << 18) - 1;

constexpr juce::uint32 id (const char* name)
{
    return (juce::uint32) (unsigned char) name[0] | ((juce::uint32) (unsigned char) name[1] << 8)
         | ((juce::uint32) (unsigned char) name[2] << 16) | ((juce::uint32) (unsigned char) name[3] << 24);
}

// The chunks inside a LIST chunk, each of which must lie within it.
bool listFits (juce::InputStream& in, juce::int64 end)
{
    in.readInt();   // the list's type
    while (in.getPosition() + 8 <= end)
    {
        in.readInt();
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto next = in.getPosition() + size + (size & 1);
        if (in.getPosition() + size > end)
            return false;
        if (! in.setPosition (next))
            return false;
    }
    return true;
}
} // namespace

bool wavChunksFit (juce::InputStream& in)
{
    const auto fileSize = in.getTotalLength();
    if (! in.setPosition (0) || fileSize < 12)
        return false;

    const auto riff = (juce::uint32) in.readInt();
    in.readInt();
    if ((riff != id ("RIFF") && riff != id ("RF64")) || (juce::uint32) in.readInt() != id ("WAVE"))
        return false;

    while (in.getPosition() + 8 <= fileSize)
    {
        const auto type = (juce::uint32) in.readInt();
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto start = in.getPosition();
        const bool fits = start + size <= fileSize;

        // The sound data may run past a cut-off file (a recording that was never finished):
        // the readers believe no more of it than the file holds. Nothing after it counts.
        if (type == id ("data"))
        {
            if (! fits)
                return true;
        }
        else if (! fits)
        {
            return false;
        }
        else if (type == id ("fmt "))
        {
            if (size < 16)
                return false;
            const int format = (juce::uint16) in.readShort();
            const int channels = (juce::uint16) in.readShort();
            in.setPosition (start + 14);
            const int bits = (juce::uint16) in.readShort();
            if (channels < 1 || channels > mostChannels || ! knownSampleSize (bits))
                return false;
            if (format == 0xfffe && size >= 24)
            {
                in.setPosition (start + 20);
                if (((juce::uint32) in.readInt() & ~knownSpeakers) != 0)
                    return false;
            }
        }
        else if (type == id ("LIST"))
        {
            if (size < 4 || ! listFits (in, start + size))
                return false;
        }

        if (! in.setPosition (start + size + (size & 1)))
            return false;
    }
    return true;
}

bool aiffChunksFit (juce::InputStream& in)
{
    const auto fileSize = in.getTotalLength();
    if (! in.setPosition (0) || fileSize < 12)
        return false;

    if ((juce::uint32) in.readInt() != id ("FORM"))
        return false;
    in.readInt();
    const auto form = (juce::uint32) in.readInt();
    if (form != id ("AIFF") && form != id ("AIFC"))
        return false;

    while (in.getPosition() + 8 <= fileSize)
    {
        const auto type = (juce::uint32) in.readInt();
        const auto size = (juce::int64) (juce::uint32) in.readIntBigEndian();
        const auto start = in.getPosition();

        if (start + size > fileSize)
            return type == id ("SSND");   // sound data of a cut-off file, as for WAV

        if (type == id ("COMM"))
        {
            const int channels = (juce::uint16) in.readShortBigEndian();
            in.readIntBigEndian();
            const int bits = (juce::uint16) in.readShortBigEndian();
            if (size < 18 || channels < 1 || channels > mostChannels || ! knownSampleSize (bits))
                return false;
        }
        else if (type == id ("COMT") || type == id ("MARK"))
        {
            // Each comment and each marker takes at least 8 bytes.
            const auto count = (juce::int64) (juce::uint16) in.readShortBigEndian();
            if (size < 2 || 2 + count * 8 > size)
                return false;
        }

        if (! in.setPosition (start + size + (size & 1)))
            return false;
    }
    return true;
}

/*
 * Pulls decoded float pieces from libvorbisfile and hands them to the sink until the stream ends,
 * its form changes or the sink declines more. The sink hears begin() first, then perhaps
 * expectFrames(), then take() for each piece. ov_clear() runs on each path after a successful
 * open.
 */
#include "platform/VorbisDecoding.h"
#include <vorbis/vorbisfile.h>
#include <array>

bool decodeVorbisSound (const juce::File& file, DecodedSoundSink& sink, std::string& error)
{
    OggVorbis_File vorbis;
    if (ov_fopen (file.getFullPathName().toRawUTF8(), &vorbis) != 0)
    {
        error = "the system could not open it";
        return false;
    }

    // `refused` stays true for an unusable form and also when sink.begin() says no, so both give
    // the same message.
    bool anySound = false, refused = true;
    const vorbis_info* info = ov_info (&vorbis, -1);
    if (info != nullptr && info->channels >= 1 && info->channels <= 64 && info->rate > 0
        && sink.begin (info->channels, (double) info->rate))
    {
        refused = false;
        const auto total = ov_pcm_total (&vorbis, -1);
        // The total is negative when the stream cannot be seeked; the sink is then told nothing.
        if (total > 0)
            sink.expectFrames ((juce::int64) total);

        // A chained stream whose later links change form ends where the form changes.
        const int channels = info->channels;
        const long rate = info->rate;
        for (int holes = 0;;)
        {
            float** pcm = nullptr;
            int section = 0;
            const long frames = ov_read_float (&vorbis, &pcm, 4096, &section);
            // The first 4095 gaps are skipped; the 4096th falls through to the test below and ends
            // the loop.
            if (frames == OV_HOLE && ++holes < 4096)
                continue;   // a gap in the stream: the sound goes on after it (a stream of nothing else ends)
            if (frames <= 0)
                break;
            const vorbis_info* now = ov_info (&vorbis, section);
            if (now == nullptr || now->channels != channels || now->rate != rate)
                break;
            // Set before the sink is asked, so a sink that stops at the first piece still counts
            // as success.
            anySound = true;
            if (! sink.take (pcm, (int) frames))
                break;
        }
    }
    ov_clear (&vorbis);

    if (refused)
    {
        error = "there is no sound in it the system can decode";
        return false;
    }
    if (! anySound)
    {
        error = "it has no sound in it";
        return false;
    }
    return true;
}

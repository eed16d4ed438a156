/*
 * Reduces a sample buffer to one absolute maximum per block, merging the channels by carrying each
 * block's peak from one channel's pass into the next.
 */
#include "model/AudioData.h"
#include <algorithm>
#include <cmath>

void computeAudioPeaks (AudioData& data)
{
    const int length = data.buffer.getNumSamples();
    const int channels = data.buffer.getNumChannels();
    // Rounds up so that a partial last block gets an entry: 257 samples give (257 + 255) / 256 = 2
    // blocks.
    const int blocks = (length + audioPeakBlockSize - 1) / audioPeakBlockSize;

    data.peaks.assign ((size_t) blocks, 0.0f);

    for (int c = 0; c < channels; ++c)
    {
        const float* samples = data.buffer.getReadPointer (c);

        for (int b = 0; b < blocks; ++b)
        {
            const int start = b * audioPeakBlockSize;
            const int end = std::min (start + audioPeakBlockSize, length);
            float peak = data.peaks[(size_t) b];

            for (int i = start; i < end; ++i)
                peak = std::max (peak, std::abs (samples[i]));

            data.peaks[(size_t) b] = peak;
        }
    }
}

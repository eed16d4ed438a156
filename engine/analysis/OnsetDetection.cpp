#include "engine/analysis/OnsetDetection.h"
#include <algorithm>
#include <cmath>

std::vector<int> detectOnsets (const std::vector<float>& samples, double sampleRate)
{
    const int frame = std::max (32, (int) (sampleRate * 0.005));
    const int numFrames = (int) (samples.size() / (size_t) frame);

    // Level of every whole frame in dB; a frame that would run past the end is not measured.
    std::vector<double> energy ((size_t) numFrames);
    double peak = -120.0;

    for (int i = 0; i < numFrames; ++i)
    {
        const float* s = samples.data() + (size_t) i * (size_t) frame;
        double sum = 0.0;
        for (int k = 0; k < frame; ++k)
            sum += (double) s[k] * (double) s[k];

        energy[(size_t) i] = 10.0 * std::log10 (sum / frame + 1e-12);
        peak = std::max (peak, energy[(size_t) i]);
    }

    std::vector<int> onsets { 0 };
    const int gap = (int) std::ceil (sampleRate * 0.07 / frame);
    int last = 0;

    if (numFrames >= 4)
    {
        for (int i = 3; i < numFrames; ++i)
        {
            const double before = std::max ({ energy[(size_t) i - 1], energy[(size_t) i - 2], energy[(size_t) i - 3] });
            const double e = energy[(size_t) i];

            if (e - before > 6.0 && e > peak - 30.0 && i - last >= gap)
            {
                const int pos = frame * (i - 1);
                // A hit right after the previous entry adds no slice, but still restarts
                // the spacing.
                if (pos > onsets.back() + 64)
                    onsets.push_back (pos);
                last = i;
            }
        }
    }

    return onsets;
}

/*
 * Checks the slice positions that detectOnsets returns for synthetic noise bursts, a steady tone,
 * silence and an empty buffer. The bursts come from a fixed seed, so a failing case can be
 * repeated, and the case table turns its times in seconds into sample positions at its own rate.
 * Two rules carry the expectations: the result starts with 0 even when nothing is found, and later
 * entries are multiples of the frame length.
 */
#include "engine/analysis/OnsetDetection.h"
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <cmath>

namespace
{
// Silence with a decaying noise burst at each hit time (seconds), each at its level.
std::vector<float> hits (double rate, double seconds, std::vector<std::pair<double, float>> times)
{
    std::vector<float> s ((size_t) (rate * seconds), 0.0f);
    juce::Random random (7);
    // Bursts add up and each runs to the buffer's end, falling by a factor of e every 30 ms: one
    // at 0.2 s is still at about 19% when the next starts at 0.25 s.
    for (auto [t, level] : times)
        for (size_t i = (size_t) (t * rate), k = 0; i < s.size(); ++i, ++k)
            s[i] += level * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-(float) k / (float) (rate * 0.03));
    return s;
}
} // namespace

TEST (OnsetDetection, FindsHitsOneFrameBeforeTheirRise)
{
    struct Case
    {
        const char* what;
        double rate;
        std::vector<std::pair<double, float>> times;
        std::vector<double> expected; // seconds, besides the leading 0
    };

    const Case cases[] = {
        { "three clear hits", 48000.0, { { 0.2, 0.8f }, { 0.5, 0.8f }, { 0.8, 0.8f } }, { 0.2, 0.5, 0.8 } },
        { "a second hit 50 ms later merges with the first", 48000.0, { { 0.2, 0.8f }, { 0.25, 0.8f } }, { 0.2 } },
        { "a hit 40 dB below the loudest is not a slice", 48000.0, { { 0.2, 0.8f }, { 0.6, 0.008f } }, { 0.2 } },
        { "a hit in the first three frames starts the first slice", 48000.0, { { 0.0, 0.8f }, { 0.4, 0.8f } }, { 0.4 } },
        { "8000 Hz", 8000.0, { { 0.3, 0.5f }, { 0.6, 0.5f } }, { 0.3, 0.6 } },
        { "4000 Hz uses the smallest frame", 4000.0, { { 0.3, 0.5f }, { 0.6, 0.5f } }, { 0.3, 0.6 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto onsets = detectOnsets (hits (c.rate, 1.2, c.times), c.rate);
        // 5 ms, but at least 32 samples: 240 at 48000 Hz, 40 at 8000 Hz, and 32 at 4000 Hz, where
        // 5 ms would be only 20.
        const int frame = std::max (32, (int) (c.rate * 0.005));

        // A wrong count must end the test here, because the loop below indexes onsets by the
        // expected count.
        ASSERT_EQ (onsets.size(), c.expected.size() + 1);
        EXPECT_EQ (onsets[0], 0);
        for (size_t k = 0; k < c.expected.size(); ++k)
        {
            const double hit = c.expected[k] * c.rate;
            const int pos = onsets[k + 1];
            EXPECT_EQ (pos % frame, 0) << "placed on a frame boundary";
            // The rising frame holds the hit; the slice starts one frame before it.
            EXPECT_LE (pos, hit);
            // One frame for the hit's place inside its frame, one for the step back. The hit at
            // 0.2 s and 48000 Hz is sample 9600, so 9120 to 9600 passes.
            EXPECT_GE (pos, hit - 2 * frame);
        }
    }
}

TEST (OnsetDetection, SteadyToneAndSilenceGiveOneSlice)
{
    std::vector<float> tone (48000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) i / 48000.0);

    EXPECT_EQ (detectOnsets (tone, 48000.0), std::vector<int> { 0 });
    EXPECT_EQ (detectOnsets (std::vector<float> (48000, 0.0f), 48000.0), std::vector<int> { 0 });
    EXPECT_EQ (detectOnsets ({}, 48000.0), std::vector<int> { 0 });
}

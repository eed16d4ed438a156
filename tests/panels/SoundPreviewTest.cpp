/*
 * Plays constant sounds through a preview into a buffer and checks how long they last, how loud
 * they are and that rendering neither allocates nor locks. A constant level makes each sounding
 * sample nonzero, so counting those measures the length played.
 */
#include <gtest/gtest.h>
#include "panels/SoundPreview.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

namespace
{
// The right channel is the negated left, so swapped or merged channels would show.
std::shared_ptr<const AudioData> constantSound (float value, int length, double rate)
{
    auto data = std::make_shared<AudioData>();
    data->buffer.setSize (2, length);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (data->buffer.getWritePointer (c), value * (c == 0 ? 1.0f : -1.0f), length);
    data->sampleRate = rate;
    return data;
}
} // namespace

TEST (SoundPreview, PlaysOnceResampledWithoutAllocatingOrLocking)
{
    SoundPreview preview;
    preview.gain = 1.0f;
    juce::AudioBuffer<float> out (2, 512);
    out.clear();
    preview.play (constantSound (0.5f, 1000, 24000.0));   // 1000 samples at half the device rate
    EXPECT_TRUE (preview.isPlaying());

    // Doubling the rate turns 1000 samples into 2000 frames, which end inside the fourth block of
    // 512; the other blocks must stay silent.
    int heard = 0;
    {
        // The counters start after play, so only rendering is measured.
        AllocationCounter allocations;
        LockCounter locks;
        for (int block = 0; block < 8; ++block)
        {
            out.clear();
            preview.renderAdding (out, 0, 512, 48000.0);
            for (int i = 0; i < 512; ++i)
                heard += out.getSample (0, i) != 0.0f ? 1 : 0;
        }
        EXPECT_EQ (allocations.count(), 0u);
        EXPECT_EQ (locks.count(), 0u);
    }
    EXPECT_EQ (heard, 2000);
    EXPECT_FALSE (preview.isPlaying());

    // A new sound starts from its beginning; stop silences it at once.
    preview.play (constantSound (0.25f, 100000, 48000.0));
    out.clear();
    preview.renderAdding (out, 0, 512, 48000.0);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.25f);
    EXPECT_FLOAT_EQ (out.getSample (1, 511), -0.25f);
    preview.stop();
    EXPECT_FALSE (preview.isPlaying());
    out.clear();
    preview.renderAdding (out, 0, 512, 48000.0);
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
}

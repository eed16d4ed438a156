/*
 * Drives a preview player by hand, block by block, and reads the mixed output back sample by
 * sample. The sounds are ramps whose values give away their position, so one sample shows both
 * where playback stands and which channel it came from. The first three tests play and mix on one
 * thread; the last mixes on a second thread while the first starts and stops the sound.
 */
#include "engine/playback/PreviewPlayer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include <gtest/gtest.h>
#include <thread>

namespace
{
// Sample i holds i + 1, so no sample is zero and silence can't pass for sound; channels after the
// first are negated, so index 500 reads 501 on the left and -501 on the right.
std::shared_ptr<const juce::AudioBuffer<float>> ramp (int channels, int length)
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer->setSample (c, i, (float) (i + 1) * (c == 0 ? 1.0f : -1.0f));
    return buffer;
}
} // namespace

TEST (PreviewPlayer, AddsTheSoundOnceOnTheAudioThreadWithoutAllocatingOrLocking)
{
    PreviewPlayer player;
    player.play (ramp (2, 1000));
    ASSERT_TRUE (player.isPlaying());

    juce::AudioBuffer<float> out (2, 1300);
    out.clear();
    {
        AllocationCounter allocations;
        LockCounter locks;
        // The sound ends inside the block at 768, after 232 of its samples, and the last block is
        // only 20 long.
        for (int s = 0; s < 1300; s += 256)
            player.addTo (out, s, std::min (256, 1300 - s));
        EXPECT_EQ (allocations.count(), 0u);
        EXPECT_EQ (locks.count(), 0u);
    }
    EXPECT_EQ (out.getSample (0, 0), 1.0f);
    EXPECT_EQ (out.getSample (0, 999), 1000.0f);
    EXPECT_EQ (out.getSample (1, 500), -501.0f);
    EXPECT_EQ (out.getMagnitude (1000, 300), 0.0f);
    EXPECT_FALSE (player.isPlaying());
}

TEST (PreviewPlayer, StopAndANewSoundTakeOverAtTheNextBlock)
{
    PreviewPlayer player;
    juce::AudioBuffer<float> out (2, 64);

    player.play (ramp (1, 500));
    out.clear();
    player.addTo (out, 0, 64);
    EXPECT_EQ (out.getSample (1, 10), 11.0f) << "a mono sound plays on both sides";

    player.stop();
    // addTo mixes into what is there, so the earlier block must be wiped before silence can be
    // measured.
    out.clear();
    player.addTo (out, 0, 64);
    EXPECT_EQ (out.getMagnitude (0, 64), 0.0f);

    player.play (ramp (2, 500));
    out.clear();
    player.addTo (out, 0, 64);
    EXPECT_EQ (out.getSample (0, 0), 1.0f) << "from its start";

    player.play (nullptr);
    EXPECT_FALSE (player.isPlaying());
    player.play (std::make_shared<juce::AudioBuffer<float>>());
    EXPECT_FALSE (player.isPlaying());
}

TEST (PreviewPlayer, ExtraOutputChannelsGetTheSoundsLastChannel)
{
    PreviewPlayer player;
    player.play (ramp (2, 100));
    juce::AudioBuffer<float> out (4, 32);
    out.clear();
    player.addTo (out, 0, 32);
    EXPECT_EQ (out.getSample (0, 4), 5.0f);
    EXPECT_EQ (out.getSample (2, 4), -5.0f);
    EXPECT_EQ (out.getSample (3, 4), -5.0f);
}

TEST (PreviewPlayer, AStopFromAnotherThreadMidBlockIsNeverUndoneByTheBlock)
{
    // The audio thread renders without pause while the message thread starts and stops
    // the preview; a block that began before a stop must not move the position on again.
    PreviewPlayer player;
    const auto sound = ramp (2, 1 << 20);
    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> out (2, 16);
        while (running.load())
            player.addTo (out, 0, 16);
    });

    int resurrected = 0;
    for (int round = 0; round < 2000; ++round)
    {
        player.play (sound);
        std::this_thread::yield();
        player.stop();
        // Looks repeatedly, since a block under way at the stop may finish only after the first
        // look.
        for (int look = 0; look < 50; ++look)
            if (player.isPlaying())
                ++resurrected;
    }
    // Must come before the join, or the audio loop would never end.
    running = false;
    audio.join();
    EXPECT_EQ (resurrected, 0);
}

/*
 * Plays a short recording through RecordingPlayback and checks what reaches the output and where
 * the play position stands. Each test starts the player with togglePlaying and then drives it
 * block by block through mixInto, as an audio callback would. The position reads -1 whenever
 * nothing has been played yet or playback has ended.
 */
#include <gtest/gtest.h>
#include "engine/playback/RecordingPlayback.h"
#include "tests/support/AllocationCounter.h"

namespace
{
// Sample i holds i / length, so an output value tells directly which recorded position was read,
// fractions included.
AudioData ramp (int length, double rate)
{
    AudioData data;
    data.buffer.setSize (1, length);
    for (int i = 0; i < length; ++i)
        data.buffer.setSample (0, i, (float) i / (float) length);
    data.sampleRate = rate;
    return data;
}
} // namespace

TEST (RecordingPlayback, PlaysInterpolatedOnEveryChannelAndStopsByItselfAtTheEnd)
{
    auto recording = ramp (1000, 24000.0);
    RecordingPlayback player (recording);
    player.togglePlaying();
    ASSERT_TRUE (player.isPlaying());

    juce::AudioBuffer<float> out (3, 256);
    out.clear();
    {
        AllocationCounter counter;
        player.mixInto (out, 0, 256, 48000.0);
        EXPECT_EQ (counter.count(), 0u);
    }
    // Half the device rate: each recorded step spans two output samples.
    EXPECT_FLOAT_EQ (out.getSample (0, 3), 1.5f / 1000.0f);
    EXPECT_FLOAT_EQ (out.getSample (2, 3), 1.5f / 1000.0f);
    EXPECT_DOUBLE_EQ (player.playPosition(), 128.0);

    // The first block used 128 of the 1000 recorded samples, so seven more reach the end; the
    // limit of ten keeps a player that never stops from hanging the test.
    for (int block = 0; block < 10 && player.isPlaying(); ++block)
        player.mixInto (out, 0, 256, 48000.0);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.playPosition(), -1.0) << "reaching the last sample goes back to -1";
}

TEST (RecordingPlayback, ABlockSkipsWhileTheMessageThreadHoldsTheLockAndAStopWins)
{
    auto recording = ramp (48000, 48000.0);
    RecordingPlayback player (recording);
    player.togglePlaying();

    juce::AudioBuffer<float> out (2, 64);
    out.clear();
    player.lock();
    player.mixInto (out, 0, 64, 48000.0);
    player.unlock();
    EXPECT_EQ (out.getMagnitude (0, 64), 0.0f);
    // The skipped block leaves the position at -1, so no part of the recording is lost: the next
    // block starts at its beginning.
    EXPECT_EQ (player.playPosition(), -1.0);

    player.mixInto (out, 0, 64, 48000.0);
    EXPECT_DOUBLE_EQ (player.playPosition(), 64.0);
    player.togglePlaying();
    EXPECT_EQ (player.playPosition(), -1.0);
    out.clear();
    player.mixInto (out, 0, 64, 48000.0);
    EXPECT_EQ (out.getMagnitude (0, 64), 0.0f);

    // Replacing the recording stops it, and an empty one cannot start.
    player.togglePlaying();
    player.replaceRecording ([&recording] { recording.buffer.setSize (1, 0); });
    EXPECT_FALSE (player.isPlaying());
    player.togglePlaying();
    EXPECT_FALSE (player.isPlaying());
}

#include <gtest/gtest.h>
#include "engine/playback/ClipStretchCache.h"

namespace
{
std::shared_ptr<AudioData> loopSound (double seconds)
{
    auto data = std::make_shared<AudioData>();
    data->sampleRate = 48000.0;
    data->buffer.setSize (2, (int) (seconds * 48000.0));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < data->buffer.getNumSamples(); ++i)
            data->buffer.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / 48000.0));
    return data;
}

AudioClip followingClip (const std::shared_ptr<AudioData>& sound, double start, double bpm)
{
    AudioClip clip;
    clip.path = "/loops/drums.wav";
    clip.start = start;
    clip.length = sound->buffer.getNumSamples() / sound->sampleRate;
    clip.stretch = true;
    clip.sourceBpm = bpm;
    clip.sound = sound;
    return clip;
}

// This process's threads named as the cache's pool names its own.
int poolThreads()
{
    int count = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        count += task.getChildFile ("comm").loadFileAsString().trim() == "Pool" ? 1 : 0;
    return count;
}

// Waits, without running the message loop, until the count of the pool's threads makes
// the condition hold (threads name themselves once started and leave a moment after they
// are stopped) or 20 s have passed; the count then.
template <typename Condition>
int poolThreadsOnceSettled (Condition holds)
{
    for (int waited = 0; waited < 20000 && ! holds (poolThreads()); waited += 5)
        juce::Thread::sleep (5);
    return poolThreads();
}

// Runs the message loop until the condition holds or 30 s (of pumping) have passed.
template <typename Condition>
bool pumpUntil (Condition done)
{
    for (int waited = 0; waited < 30000 && ! done(); waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}
} // namespace

TEST (ClipStretchCache, AClipOfAnotherTempoGetsOneJobAndTheCopyWhenItArrives)
{
    const auto sound = loopSound (1.0);
    Song song;   // 120 bpm
    song.audioClips[0].push_back (followingClip (sound, 0.0, 100.0));
    song.audioClips[3].push_back (followingClip (sound, 8.0, 100.0));   // same file, same ratio

    ClipStretchCache cache;
    int filed = 0;
    cache.onCopyFiled = [&] { ++filed; };
    const int threadsBefore = poolThreads();
    cache.refresh (song);

    EXPECT_EQ (cache.pending, (std::set<juce::String> { "/loops/drums.wav|1.200000" }));
    EXPECT_GT (poolThreadsOnceSettled ([&] (int n) { return n > threadsBefore; }), threadsBefore)
        << "copies are made on the pool's threads";
    EXPECT_EQ (song.audioClips[0][0].stretched, nullptr) << "no copy until the job hands it back";
    EXPECT_DOUBLE_EQ (song.audioClips[0][0].stretchedRatio, 1.2);

    cache.refresh (song);   // a second publish while the job runs queues nothing more
    EXPECT_EQ (cache.pending.size(), 1u);

    ASSERT_TRUE (pumpUntil ([&] { return filed > 0; }));
    EXPECT_EQ (filed, 1);
    EXPECT_TRUE (cache.pending.empty());
    cache.refresh (song);
    const auto copy = song.audioClips[0][0].stretched;
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (song.audioClips[3][0].stretched, copy) << "both clips share one copy";
    EXPECT_EQ (copy->buffer.getNumSamples(), 40000);   // ceil (48000 / 1.2)
    EXPECT_EQ (poolThreadsOnceSettled ([&] (int n) { return n == threadsBefore; }), threadsBefore)
        << "with every copy in, the pool's threads are gone";
}

TEST (ClipStretchCache, RatiosFollowTheTempoAtTheClipStart)
{
    const auto sound = loopSound (0.2);
    struct Case { double songBpm; double pointBeat; double pointBpm; double clipStart; double clipBpm; bool follows; double ratio; };
    const Case cases[] = {
        { 100.0, -1.0, 0.0, 0.0, 100.0, true, 1.0 },                    // its own tempo: its own sound
        { 120.0, 4.0, 150.0, 4.0 - 0.5e-9, 100.0, true, 1.5 },           // a point at the start counts
        { 120.0, 4.0, 150.0, 3.99, 100.0, true, 1.2 },                    // one after it does not
        { 120.0, -1.0, 0.0, 0.0, 0.0, true, 1.0 },                        // no tempo of its own
        { 120.0, -1.0, 0.0, 0.0, 100.0, false, 1.2 },                     // does not follow
    };
    for (const auto& c : cases)
    {
        Song song;
        song.bpm = c.songBpm;
        if (c.pointBeat >= 0.0)
            song.tempos.push_back ({ c.pointBeat, c.pointBpm });
        auto clip = followingClip (sound, c.clipStart, c.clipBpm);
        clip.stretch = c.follows;
        clip.stretched = sound;   // a stale copy from an earlier tempo
        clip.stretchedRatio = 0.5;
        song.audioClips[0].push_back (clip);

        EXPECT_NEAR (clipStretchRatio (song, song.audioClips[0][0]), c.ratio, 1e-12) << c.clipStart;
        ClipStretchCache cache;
        cache.refresh (song);
        const auto& refreshed = song.audioClips[0][0];
        if (! c.follows)
            EXPECT_EQ (refreshed.stretched, nullptr);
        else if (std::abs (c.ratio - 1.0) < 1e-9)
            EXPECT_EQ (refreshed.stretched, sound) << "a ratio of 1 plays the sound itself";
        else
            EXPECT_EQ (cache.pending, (std::set<juce::String> { stretchKey ("/loops/drums.wav", c.ratio) }));
        EXPECT_EQ (cache.pending.empty(), ! c.follows || std::abs (c.ratio - 1.0) < 1e-9);
        cache.stop();
    }
    EXPECT_EQ (stretchKey ("/loops/drums.wav", 1.2), "/loops/drums.wav|1.200000");
}

TEST (ClipStretchCache, CopiesNothingHoldsAreDroppedAndAGoneCacheFilesNothing)
{
    const auto sound = loopSound (2.0);
    int filed = 0;
    {
        Song song;
        song.audioClips[0].push_back (followingClip (sound, 0.0, 100.0));
        ClipStretchCache cache;
        cache.onCopyFiled = [&] { ++filed; };
        cache.refresh (song);
        ASSERT_TRUE (pumpUntil ([&] { return filed > 0; }));
        cache.refresh (song);
        ASSERT_EQ (cache.copies.size(), 1u);

        song.audioClips[0].clear();   // the clip goes: its copy stays until the next refresh
        EXPECT_EQ (cache.copies.size(), 1u);
        cache.refresh (song);
        EXPECT_TRUE (cache.copies.empty());

        // A job still running when the cache goes away hands back to nobody.
        song.audioClips[0].push_back (followingClip (sound, 0.0, 90.0));
        cache.refresh (song);
        EXPECT_EQ (cache.pending.size(), 1u);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (filed, 1);
}

/*
 * Gives each tempo-following clip a stretched copy of its sound, made in the background and shared
 * through a map. A refresh assigns the copies that are filed and queues a job for each key neither
 * filed nor pending. When a copy comes in, it is filed and the callback runs, and a later refresh
 * hands it to the clips. The stop flag is never lowered again, so a refresh after a stop queues
 * nothing.
 */
#include "engine/playback/ClipStretchCache.h"
#include <cmath>

namespace
{
constexpr double ratioTolerance = 1.0e-6;
constexpr int stopWaitMs = 10000;
} // namespace

juce::String stretchKey (const juce::String& path, double ratio)
{
    return path + "|" + juce::String (ratio, 6);
}

double clipStretchRatio (const Song& song, const AudioClip& clip)
{
    double tempo = song.bpm;
    // The last point that matches wins, so this relies on the points being in beat order. With
    // points of 100 at beat 0 and 140 at beat 8, a clip at beat 8 with its own tempo of 70 gets
    // 140 / 70 = 2.
    for (const auto& point : song.tempos)
        if (point.beat <= clip.start + boundaryTolerance)
            tempo = point.bpm;
    return clip.sourceBpm > 0.0 ? tempo / clip.sourceBpm : 1.0;
}

ClipStretchCache::ClipStretchCache() = default;

ClipStretchCache::~ClipStretchCache()
{
    stop();
}

void ClipStretchCache::stop()
{
    // Raised before the wait, so that running jobs can see it and end early.
    stopFlag->store (true);
    if (pool != nullptr)
        pool->removeAllJobs (true, stopWaitMs);
}

void ClipStretchCache::refresh (Song& song)
{
    for (auto& clips : song.audioClips)
        for (auto& clip : clips)
        {
            if (! clip.stretch || clip.sound == nullptr)
            {
                clip.stretched = nullptr;
                continue;
            }

            const double ratio = clipStretchRatio (song, clip);
            if (clip.stretched != nullptr && std::abs (clip.stretchedRatio - ratio) < ratioTolerance)
                continue;

            clip.stretchedRatio = ratio;
            if (std::abs (ratio - 1.0) < ratioTolerance)
            {
                clip.stretched = clip.sound;
                continue;
            }

            const auto key = stretchKey (clip.path, ratio);
            if (const auto found = copies.find (key); found != copies.end())
            {
                clip.stretched = found->second;
                continue;
            }

            clip.stretched = nullptr;
            // The flag is tested first, so no key becomes pending without a job being queued for
            // it.
            if (stopFlag->load() || ! pending.insert (key).second)
                continue;

            StretchClipRequest request;
            request.owner = this;
            request.source = clip.sound;
            request.ratio = ratio;
            request.key = key;
            request.cancel = stopFlag;
            if (pool == nullptr)
                pool = std::make_unique<juce::ThreadPool>();
            pool->addJob (new StretchClipJob (std::move (request)), true);
        }

    // Every copy asked for has come: the pool's threads go until one is asked for again.
    if (pending.empty())
        pool = nullptr;

    // Only now are copies that no clip took dropped: a copy that has just arrived is held
    // by the cache alone until the clips above pick it up.
    for (auto entry = copies.begin(); entry != copies.end();)
        entry = entry->second.use_count() == 1 ? copies.erase (entry) : std::next (entry);
}

void ClipStretchCache::stretchedClipReady (const juce::String& key, std::shared_ptr<AudioData> copy)
{
    // Erased before the callback, so that a refresh made from there sees nothing pending after the
    // last copy and lets the pool go.
    pending.erase (key);
    copies[key] = std::move (copy);
    if (onCopyFiled)
        onCopyFiled();
}

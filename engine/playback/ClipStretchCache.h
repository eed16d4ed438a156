#pragma once
#include "engine/analysis/TimeStretch.h"
#include "model/Song.h"
#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>

// The tempo-following copies of a song's audio clips. A clip that follows the tempo plays a
// copy of its sound stretched by the ratio of the song tempo at its start to its own tempo.
// Copies are made on a thread pool, filed by key (the clip file's path, "|" and the ratio
// with six decimals) and shared by every clip of that file and ratio; a clip whose copy is
// still being made has none meanwhile. The pool's threads exist only while copies are on
// their way (idle, each would wake twice a second). Everything but the jobs runs on the
// message thread.
class ClipStretchCache : public StretchClipOwner
{
public:
    ClipStretchCache();
    // Stops the jobs first (see stop).
    ~ClipStretchCache() override;

    // Brings every clip's stretched copy up to date: gives each following clip the copy for
    // its ratio (its own sound for a ratio of 1), queues one job for each missing key that is
    // not already on its way, then drops the copies that no clip (nor anything else) holds.
    void refresh (Song& song);

    // Called after a job's copy was filed, so that the owner refreshes and republishes.
    std::function<void()> onCopyFiled;

    // Raises the stop flag that every job reads, then waits up to 10 s for running jobs.
    // Copies that arrive afterwards are dropped.
    void stop();

    void stretchedClipReady (const juce::String& key, std::shared_ptr<AudioData> copy) override;

    // Finished copies by key, and the keys whose job is queued or running.
    std::map<juce::String, std::shared_ptr<AudioData>> copies;
    std::set<juce::String> pending;

private:
    std::shared_ptr<std::atomic<bool>> stopFlag = std::make_shared<std::atomic<bool>> (false);
    std::unique_ptr<juce::ThreadPool> pool;   // one thread per processor core, while copies are made
};

// The cache key of a clip file's copy at a ratio: path + "|" + the ratio with 6 decimals.
juce::String stretchKey (const juce::String& path, double ratio);

// The ratio a following clip is stretched by: the song tempo at its start (the base tempo,
// then every tempo point at or before the start, within 1e-9 beat) over the clip's own
// tempo; 1 when the clip has no tempo of its own.
double clipStretchRatio (const Song& song, const AudioClip& clip);

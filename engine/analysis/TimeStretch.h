#pragma once
#include "model/AudioData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>
#include <memory>

// Changes the length of a sound without changing its pitch: Hann-windowed frames are
// overlap-added at a fixed output hop, each taken from near its nominal place in the
// source where it best continues the previous frame (waveform-similarity overlap-add).
// The source plays ratio times faster: above 1 the result is shorter, ceil(N / ratio)
// samples long; the ratio is held to 0.25 .. 4 and a ratio of 1 gives an exact copy.
// shouldStop (may be empty) is asked every 64 frames; when it answers true the stretch
// ends and the result is an empty buffer (no channels, no samples).
juce::AudioBuffer<float> timeStretch (const juce::AudioBuffer<float>& source, double sampleRate, double ratio,
                                      const std::function<bool()>& shouldStop);

//==============================================================================
// The background job that makes the tempo-stretched copy of one audio clip's sound.

// Whoever keeps stretched copies (the main component's stretch cache). A copy reaches it
// on the message thread, and only while it still exists.
class StretchClipOwner
{
public:
    virtual ~StretchClipOwner() = default;

    // Message thread: the copy made for the key. The owner takes the key off its list
    // of jobs in progress, files the copy under it and lets the clips pick it up.
    virtual void stretchedClipReady (const juce::String& key, std::shared_ptr<AudioData> copy) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (StretchClipOwner)
};

// What one stretch job works on.
struct StretchClipRequest
{
    juce::WeakReference<StretchClipOwner> owner;
    // The clip's decoded sound, shared and never changed.
    std::shared_ptr<const AudioData> source;
    double ratio = 1.0;
    // Where the copy is filed: the clip file's path, "|", and the ratio with 6 decimals.
    juce::String key;
    // Set by the owner to stop the job (shared, so it stays valid for a job that
    // outlives the owner); may be null.
    std::shared_ptr<const std::atomic<bool>> cancel;
};

// Stretches the source (on the calling thread) and posts the copy to the owner's message
// thread. Stops within 64 frames once the cancel flag is set, or once stopAlso (may be
// empty) answers true; a stopped or empty result posts nothing, and a copy that arrives
// after its owner is gone is dropped.
void stretchClip (const StretchClipRequest& request, const std::function<bool()>& stopAlso = {});

// The stretch as a thread-pool job; it also stops when the pool asks its jobs to exit.
class StretchClipJob : public juce::ThreadPoolJob
{
public:
    explicit StretchClipJob (StretchClipRequest request);
    JobStatus runJob() override;

private:
    StretchClipRequest request;
};

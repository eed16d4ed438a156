#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <functional>
#include "model/AudioData.h"

// Plays the Capture page's recording back on top of the output. The recording belongs to
// the message thread, which changes it only while holding this player's spin lock; the
// audio thread tries the lock once a block and skips the block when it is held, so it
// never waits.
class RecordingPlayback
{
public:
    explicit RecordingPlayback (const AudioData& recording) : recording (recording) {}

    // Message thread: stops when playing, else starts from the first sample. Nothing
    // without a recording.
    void togglePlaying();
    // Message thread: runs `change` (which replaces the recording) with the playback
    // stopped and the lock held; the read position starts again at 0.
    void replaceRecording (const std::function<void()>& change);

    // The sample last played, -1 when not playing. Any thread.
    double playPosition() const noexcept { return shownPosition.load(); }
    bool isPlaying() const noexcept { return playing.load(); }

    // audio thread: adds the recording, linearly interpolated to the device rate, to every
    // channel of `output` from `start`; stops by itself at the recording's last sample.
    void mixInto (juce::AudioBuffer<float>& output, int start, int numSamples, double deviceRate) noexcept;

    // The player's spin lock (the framework's: a few attempts, then a yield between them).
    void lock() noexcept { spin.enter(); }
    bool tryLock() noexcept { return spin.tryEnter(); }
    void unlock() noexcept { spin.exit(); }

    RecordingPlayback (const RecordingPlayback&) = delete;
    RecordingPlayback& operator= (const RecordingPlayback&) = delete;

private:
    const AudioData& recording;
    juce::SpinLock spin;
    std::atomic<bool> playing { false };
    double readPosition = 0.0;   // under the lock
    std::atomic<double> shownPosition { -1.0 };
};

#pragma once
#include "updater/Updater.h"

// The thread that fetches the release list once and posts what it read, or why it
// failed, to the message thread. It touches nothing of the Updater's but the weak
// reference it hands on. The whole check, however slowly the server answers, ends within
// its time-out: the check's own timer (message thread) then asks the thread to exit,
// which breaks off the request at once.
class Updater::Check : public juce::Thread, private juce::Timer
{
public:
    Check (juce::WeakReference<Updater> updater, bool automatic, int timeoutMs = releaseCheckTimeoutMs);
    // Breaks off the request and waits for the thread, which ends at once.
    ~Check() override;

    void run() override;

    static constexpr int releaseCheckTimeoutMs = 10000;

private:
    void timerCallback() override;

    juce::WeakReference<Updater> updater;
    const bool automatic;
    const int timeoutMs;
};

// The error texts of a failed check, by what happened: no stream, or an HTTP status.
juce::String releaseCheckError (bool haveStream, int status);

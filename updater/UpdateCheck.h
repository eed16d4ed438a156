#pragma once
#include "updater/Updater.h"

// The thread that fetches the release list once and posts what it read, or why it
// failed, to the message thread. It touches nothing of the Updater's but the weak
// reference it hands on.
class Updater::Check : public juce::Thread
{
public:
    Check (juce::WeakReference<Updater> updater, bool automatic);
    // Waits for the request to end (up to 20 s).
    ~Check() override;

    void run() override;

private:
    juce::WeakReference<Updater> updater;
    const bool automatic;
};

// The error texts of a failed check, by what happened: no stream, or an HTTP status.
juce::String releaseCheckError (bool haveStream, int status);

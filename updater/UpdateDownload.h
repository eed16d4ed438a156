#pragma once
#include "updater/Updater.h"

class UpdateStream;

// The installer's download: a thread with a progress window and a Cancel button. It
// removes the folders earlier downloads left, makes a private folder for the file, copies
// the stream into it and checks the size and the SHA-256 digest the release list gave;
// the result goes to `finishDownload`. Cancel breaks off the request and the digest at
// once, whatever the server does.
class Updater::Download : public juce::ThreadWithProgressWindow
{
public:
    Download (juce::WeakReference<Updater> updater, ReleaseInfo release, juce::File downloadParent,
              juce::int64 maxBytesWithoutSize);
    ~Download() override;

    void run() override;
    // Message thread, once the thread has ended.
    void threadComplete (bool userPressedCancel) override;

    const ReleaseInfo release;
    std::unique_ptr<UpdateFolder> folder;   // the private folder made for this download
    juce::String installerFile;    // empty until run has chosen the file
    juce::String error;            // empty unless run failed
    bool success = false;

private:
    // Copies the stream into the installer file; false (with `error` set) when it failed.
    bool receive (UpdateStream& stream, juce::int64& received);
    void verify (juce::int64 received);

    juce::WeakReference<Updater> updater;
    const juce::File downloadParent;
    const juce::int64 maxBytesWithoutSize;
};

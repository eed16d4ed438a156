#pragma once
#include <juce_core/juce_core.h>
#include <sys/types.h>

// A JACK server with the dummy driver, a sound card that needs none, for one test. The
// clients this process starts find it through JACK_DEFAULT_SERVER while it lives.
//
// JACK keeps one small list of servers for the whole computer, and a server that was
// killed leaves its entry there (and its files in /dev/shm) for good: enough of them and
// no server starts any more ("Too many servers already active"). So the rig takes one of
// a few fixed names, owned through a lock file while it runs; a new server takes over a
// dead entry of its own name, so the rig's leftovers never pile up. The rig ends its
// server the clean way (and the server ends with the test even when the test is killed),
// removes what a killed client of its name left behind, and when a start fails takes dead
// entries of earlier test servers out of JACK's list and ends a server of its own name
// that an older run left behind.
class DummyJackServer
{
public:
    explicit DummyJackServer (int blockSize = 512, int sampleRate = 48000);
    ~DummyJackServer();

    DummyJackServer (const DummyJackServer&) = delete;
    DummyJackServer& operator= (const DummyJackServer&) = delete;

    static bool installed();

    bool running() const noexcept { return isRunning; }
    const juce::String& name() const noexcept { return serverName; }

    // What the server said when it did not start.
    const juce::String& failure() const noexcept { return whyNot; }

private:
    juce::String serverName, whyNot;
    pid_t server = -1;
    int nameLock = -1, slot = 0;
    bool isRunning = false;

    bool start (int blockSize, int sampleRate);
    void stop();
};

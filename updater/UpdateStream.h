#pragma once
#include <juce_core/juce_core.h>
#include <memory>
#include <mutex>
#include "platform/WebRequest.h"

// The latest-release query of the program's repository, or $SORVELIN_UPDATE_URL when that
// is set and not empty; read anew for every check.
juce::String releaseListUrl();

// Whether the updater may fetch from this address: https, or plain http to this computer
// itself (127.x.x.x, ::1 or localhost), which only a test server uses.
bool isAllowedUpdateAddress (const juce::String& address);

// One GET request of an update thread, which ends at once when that thread is asked to
// exit (Cancel, the Updater going away, the check's time-out): a connection being made
// or a read waiting for the server then gives up, whatever the server does. Made, used
// and deleted on the thread it belongs to; only the exit signal comes from elsewhere.
class UpdateStream : private juce::Thread::Listener
{
public:
    explicit UpdateStream (juce::Thread& thread);
    ~UpdateStream() override;

    // Sends the request with "User-Agent: Sorvelin/<version>" (and the GitHub JSON Accept
    // header when `acceptJson`), following up to 10 redirects, each of which must be an
    // allowed address as well; `timeoutMs` bounds the connection and any stall of the
    // answer. `status` gets the HTTP status of the last answer (0 when none came). False
    // when no connection could be made, the address is not allowed, the redirects ran out
    // or the thread was asked to exit.
    bool open (const juce::String& address, int& status, int timeoutMs, bool acceptJson);

    // Up to `bytes` bytes of the answer's body; fewer, down to 0, once it has ended, failed
    // or was broken off.
    int read (void* buffer, int bytes);

    // The body's length as the server announced it; -1 when it did not.
    juce::int64 announcedLength();

private:
    void exitSignalSent() override;

    juce::Thread& owner;
    std::mutex lock;                   // guards `web` against the exit signal
    std::unique_ptr<WebRequest> web;   // the current hop's request
    bool brokenOff = false;
};

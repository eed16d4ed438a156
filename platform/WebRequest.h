#pragma once
#include <juce_core/juce_core.h>
#include <atomic>
#include <string>

// One HTTP GET through the system's libcurl, made and read on one thread, which another
// thread may break off at any moment: every wait of it (for the connection, the answer's
// head, the next bytes of its body) then ends at once, whatever the server does. Redirects
// are not followed: a redirect is an answer like any other, its "Location" a header.
class WebRequest
{
public:
    // `headers` are whole header lines ("Name: value"). `timeoutMs` bounds the making of
    // the connection, and any stretch of that length in which the answer moves slower
    // than 100 bytes a second.
    WebRequest (const juce::String& address, const juce::StringArray& headers, int timeoutMs);
    ~WebRequest();

    // Sends the request and waits for the answer's head. False when no answer came: no
    // connection, the time-out, a broken-off wait, or an address libcurl cannot take.
    bool start();

    // The HTTP status of the answer (0 until its head came).
    int status() const noexcept { return statusCode; }
    // A header of the answer by its name, any letter case; empty when it had none.
    juce::String header (const juce::String& name) const;
    // The body's length as the answer announced it; -1 when it did not.
    juce::int64 announcedLength() const;

    // Waits for the body's next bytes and gives up to `bytes` of them; 0 once the body
    // has ended, failed, stalled past the time-out or was broken off.
    int read (void* buffer, int bytes);

    // Any thread, at any time while the request exists: ends every wait at once and for
    // good.
    void breakOff() noexcept;

private:
    static size_t receiveBody (char* data, size_t size, size_t count, void* request);
    static size_t receiveHeader (char* data, size_t size, size_t count, void* request);
    // One turn of the transfer: runs it, then waits for the network unless it has news.
    // False once it was broken off.
    bool step();

    void* multi = nullptr;    // CURLM*
    void* easy = nullptr;     // CURL*
    struct curl_slist* headerList = nullptr;
    std::atomic<bool> brokenOff { false };
    bool headComplete = false, finished = false, failed = false;
    int statusCode = 0;
    juce::StringArray headLines;
    size_t headBytes = 0;
    std::string pending;      // body bytes received and not yet read
    size_t pendingStart = 0;

    JUCE_DECLARE_NON_COPYABLE (WebRequest)
};

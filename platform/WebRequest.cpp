/*
 * Drives one libcurl transfer by hand, turn by turn, on the thread that calls start() and then
 * read(). Each turn in step() lets libcurl call receiveHeader() and receiveBody(), which fill the
 * head's fields and the `pending` buffer; start() turns until the head is complete, and read()
 * turns only when `pending` is used up. The handles are set in the constructor, and breakOff()
 * shares just the atomic flag and libcurl's wake-up call with the other thread.
 */
#include "platform/WebRequest.h"
#include <curl/curl.h>
#include <cstring>
#include <mutex>

namespace
{
// The longest wait of one turn when nothing happens: libcurl's own timers (the time-outs)
// need a turn at least this often. A break-off ends the wait at once.
constexpr int longestWaitMs = 1000;
// The most an answer's head may hold; a real one is well under a kilobyte.
constexpr size_t maxHeadBytes = 64 * 1024;

// Requests may be built on several threads at once, and libcurl's global set-up must not run twice
// in parallel.
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}
} // namespace

WebRequest::WebRequest (const juce::String& address, const juce::StringArray& headers, int timeoutMs)
{
    initialiseCurlOnce();
    multi = curl_multi_init();
    easy = curl_easy_init();
    // libcurl copies each line but not the list, which therefore has to live as long as the
    // transfer.
    for (const auto& line : headers)
        headerList = curl_slist_append (headerList, line.toRawUTF8());
    if (multi == nullptr || easy == nullptr)
        return;

    // Whole seconds, rounded up and at least 1: 1500 ms gives 2 and 0 ms gives 1.
    const long stallSeconds = juce::jmax (1L, ((long) timeoutMs + 999) / 1000);
    // The chain stops at the first option refused, and start() then returns false.
    // CURLOPT_NOSIGNAL keeps libcurl from using signals, which do not suit a program with several
    // threads.
    const bool ready = curl_easy_setopt (easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
                       && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
                       && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                       && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
                       && curl_easy_setopt (easy, CURLOPT_HTTPHEADER, headerList) == CURLE_OK
                       && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) timeoutMs) == CURLE_OK
                       && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, 100L) == CURLE_OK
                       && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, stallSeconds) == CURLE_OK
                       && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, receiveBody) == CURLE_OK
                       && curl_easy_setopt (easy, CURLOPT_WRITEDATA, this) == CURLE_OK
                       && curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, receiveHeader) == CURLE_OK
                       && curl_easy_setopt (easy, CURLOPT_HEADERDATA, this) == CURLE_OK
                       && curl_multi_add_handle (multi, easy) == CURLM_OK;
    if (! ready)
        failed = true;
}

WebRequest::~WebRequest()
{
    // libcurl wants this order: detach the transfer, free it, then free the multi handle. The
    // header list goes last because the transfer refers to it.
    if (multi != nullptr && easy != nullptr)
        curl_multi_remove_handle (multi, easy);
    if (easy != nullptr)
        curl_easy_cleanup (easy);
    if (multi != nullptr)
        curl_multi_cleanup (multi);
    curl_slist_free_all (headerList);
}

void WebRequest::breakOff() noexcept
{
    // The flag is set before the wake-up, so the woken thread finds it set.
    brokenOff = true;
    // The one libcurl call meant for another thread: it ends the transfer's wait.
    if (multi != nullptr)
        curl_multi_wakeup (multi);
}

bool WebRequest::start()
{
    if (multi == nullptr || easy == nullptr || failed)
        return false;
    // Body bytes that arrive in the same turn as the head stay in `pending` for read().
    while (! headComplete && ! finished)
        if (! step())
            return false;
    // A transfer that already failed in the turn that brought its head counts as no answer.
    return headComplete && ! failed;
}

bool WebRequest::step()
{
    if (brokenOff)
        return false;

    int running = 0;
    if (curl_multi_perform (multi, &running) != CURLM_OK)
    {
        // Returns true because false is kept for a break-off; the callers' loops end on the two
        // flags.
        failed = finished = true;
        return true;
    }
    int left = 0;
    while (auto* message = curl_multi_info_read (multi, &left))
        if (message->msg == CURLMSG_DONE)
        {
            finished = true;
            failed = message->data.result != CURLE_OK;
        }
    if (running == 0)
        finished = true;
    // No wait when the transfer is over or body bytes are ready to be read.
    if (finished || pendingStart < pending.size())
        return true;

    // A wake-up sent before this call is remembered and ends it at once, so a break-off just after
    // the check above is not lost.
    curl_multi_poll (multi, nullptr, 0, longestWaitMs, nullptr);
    return ! brokenOff;
}

int WebRequest::read (void* buffer, int bytes)
{
    if (bytes <= 0)
        return 0;
    // Bytes already received are given out before the flags are looked at, so a transfer that ends
    // or fails still yields what came before. The 0 does not tell an end from a failure.
    while (pendingStart == pending.size())
    {
        // Cleared only once wholly read; until then `pendingStart` marks the next unread byte.
        pending.clear();
        pendingStart = 0;
        if (finished || failed || ! step())
            return 0;
    }
    const auto count = juce::jmin ((size_t) bytes, pending.size() - pendingStart);
    std::memcpy (buffer, pending.data() + pendingStart, count);
    pendingStart += count;
    return (int) count;
}

size_t WebRequest::receiveBody (char* data, size_t size, size_t count, void* request)
{
    auto& self = *static_cast<WebRequest*> (request);
    // A count other than the one offered makes libcurl stop the transfer with an error.
    if (self.brokenOff)
        return 0;   // ends the transfer
    self.pending.append (data, size * count);
    return size * count;
}

size_t WebRequest::receiveHeader (char* data, size_t size, size_t count, void* request)
{
    auto& self = *static_cast<WebRequest*> (request);
    self.headBytes += size * count;
    if (self.brokenOff || self.headBytes > maxHeadBytes)
        return 0;   // ends the transfer
    const auto line = juce::String::fromUTF8 (data, (int) (size * count)).trimEnd();
    if (line.startsWithIgnoreCase ("HTTP/"))
    {
        // The status line of a new head (after a "100 Continue", say).
        self.headLines.clear();
        // The limit applies to each head separately, so the count starts again with this status
        // line.
        self.headBytes = size * count;
        self.headComplete = false;
    }
    else if (line.isEmpty())
    {
        long code = 0;
        curl_easy_getinfo (self.easy, CURLINFO_RESPONSE_CODE, &code);
        self.statusCode = (int) code;
        // An interim answer such as 100 leaves the head incomplete, and start() waits on for the
        // final one, such as 200.
        self.headComplete = code >= 200;
        return size * count;
    }
    self.headLines.add (line);
    return size * count;
}

juce::String WebRequest::header (const juce::String& name) const
{
    // The first match wins when a header is repeated. The split is at the first colon, so a value
    // with colons of its own stays whole.
    for (const auto& line : headLines)
        if (line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase (name))
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return {};
}

juce::int64 WebRequest::announcedLength() const
{
    curl_off_t length = -1;
    if (easy == nullptr || curl_easy_getinfo (easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        return -1;
    // libcurl itself gives -1 when the length is unknown.
    return (juce::int64) length;
}

/*
 * Fetches the release list on a thread of its own and posts the outcome to the message thread. The
 * constructor starts only the time-out, so the thread has to be started separately. A failed
 * request, an error status and an unreadable list all end in the same post, told apart by the
 * error text.
 */
#include "updater/UpdateCheck.h"
#include "updater/ReleaseParsing.h"
#include "updater/UpdateStream.h"

Updater::Check::Check (juce::WeakReference<Updater> updaterToTell, bool isAutomatic, int timeout)
    : juce::Thread ("Sorvelin update check"), updater (std::move (updaterToTell)), automatic (isAutomatic), timeoutMs (timeout)
{
    // The time runs from construction, so connecting and reading share one time-out.
    startTimer (timeoutMs);
}

Updater::Check::~Check()
{
    stopTimer();
    // run() uses this object's members, so the thread must end before they are destroyed.
    stopThread (20000);
}

void Updater::Check::timerCallback()
{
    stopTimer();
    signalThreadShouldExit();
}

juce::String releaseCheckError (bool haveStream, int status)
{
    // The status is judged before the stream, so an error answer keeps its own message even if no
    // stream came with it.
    if (status == 404)
        return "No version has been published yet.";
    if (status >= 400)
        return "GitHub answered with error " + juce::String (status) + ".";
    if (! haveStream)
        return "Could not reach GitHub (is this computer online?).";
    return {};
}

void Updater::Check::run()
{
    UpdateStream request (*this);
    int status = 0;
    const bool answered = request.open (releaseListUrl(), status, timeoutMs, true);

    std::optional<ReleaseInfo> release;
    auto error = releaseCheckError (answered, status);
    if (error.isEmpty())
    {
        // Read up to one byte past the longest list taken, so that a longer one is seen.
        juce::MemoryOutputStream body;
        char buffer[16384];
        while (body.getDataSize() <= maxReleaseListBytes)
        {
            const int got = request.read (buffer, (int) sizeof (buffer));
            if (got <= 0)
                break;
            body.write (buffer, (size_t) got);
        }
        if (threadShouldExit())
            error = releaseCheckError (false, 0);   // the time-out: no whole answer came
        else
            release = readReleaseList (static_cast<const char*> (body.getData()), body.getDataSize(), error);
    }

    // Everything is captured by value, since this object may be gone when the call runs.
    juce::MessageManager::callAsync ([target = updater, release, error, isAutomatic = automatic]
                                     { showUpdateResult (target, release, error, isAutomatic); });
}

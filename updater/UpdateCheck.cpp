#include "updater/UpdateCheck.h"
#include "updater/ReleaseParsing.h"
#include "updater/UpdateStream.h"

namespace
{
constexpr int checkTimeoutMs = 10000;
}

Updater::Check::Check (juce::WeakReference<Updater> updaterToTell, bool isAutomatic)
    : juce::Thread ("Sorvelin update check"), updater (std::move (updaterToTell)), automatic (isAutomatic)
{
}

Updater::Check::~Check()
{
    stopThread (20000);
}

juce::String releaseCheckError (bool haveStream, int status)
{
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
    int status = 0;
    auto stream = openUpdateStream (releaseListUrl(), status, checkTimeoutMs, true);

    std::optional<ReleaseInfo> release;
    auto error = releaseCheckError (stream != nullptr, status);
    if (error.isEmpty())
        release = parseReleaseInfo (juce::JSON::parse (stream->readEntireStreamAsString()), error);
    stream.reset();

    juce::MessageManager::callAsync ([target = updater, release, error, isAutomatic = automatic]
                                     { showUpdateResult (target, release, error, isAutomatic); });
}

// A release server that means harm: answers that drip or stall. The check ends at its
// time-out; quitting ends it at once.
#include <iostream>
#include "tests/updater/UpdaterTestRig.h"
#include "updater/UpdateCheck.h"
#include "updater/UpdateDownload.h"

using namespace updatertest;

namespace
{
const juce::String unreachable ("Could not reach GitHub (is this computer online?).");

// One check the user asked for, with what it cost until its result was handled: the time
// and the most memory the process held above what it held before.
struct CheckCost
{
    bool ended = false;
    double ms = 0.0;
    double megabytes = 0.0;
};

CheckCost measureCheck (UpdaterRig& rig, const juce::String& url, int timeoutMs)
{
    setenv ("SORVELIN_UPDATE_URL", url.toRawUTF8(), 1);
    const auto before = residentBytes();
    auto peak = before;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    rig.updater->startUpdateCheck (false);
    CheckCost cost;
    cost.ended = pumpUntil ([&]
                            {
                                peak = std::max (peak, residentBytes());
                                return ! rig.updater->isChecking();
                            },
                            timeoutMs);
    cost.ms = juce::Time::getMillisecondCounterHiRes() - start;
    cost.megabytes = (double) (peak - before) / (1024.0 * 1024.0);
    return cost;
}
} // namespace

class HostileReleaseServer : public OnScreen {};
class HostileReleaseServerThread : public WithServer {};

TEST_F (HostileReleaseServer, AListThatDripsEndsAtTheChecksTimeout)
{
    // 200 bytes a second: fast enough for the connection's own guard against a stall.
    server.slow (testPath ("drip"), 10 * 1000 * 1000, 20, 0.1);

    struct Ticker : juce::Timer
    {
        int ticks = 0;
        void timerCallback() override { ++ticks; }
    } ticker;
    ticker.startTimer (50);

    UpdaterRig rig;
    const auto cost = measureCheck (rig, server.url (testPath ("drip")), 16000);
    ASSERT_TRUE (cost.ended) << "the check outlived its 10 s time-out";
    std::cout << "[ measured ] a dripping list ended after " << cost.ms / 1000.0 << " s, " << cost.megabytes << " MB more, the message loop ticking "
              << ticker.ticks << " times" << std::endl;
    EXPECT_GT (cost.ms, 9000.0);
    EXPECT_LT (cost.ms, 13000.0);
    EXPECT_GT (ticker.ticks, (int) (cost.ms / 100.0)) << "the message thread was held up";
    auto* box = waitForAlert ("Updates");
    ASSERT_NE (box, nullptr) << describeAlerts();
    EXPECT_EQ (box->getDescription(), unreachable);
}

TEST_F (HostileReleaseServerThread, QuittingDuringACheckEndsItAtOnce)
{
    server.stall (testPath ("silent"), 40.0);
    server.slow (testPath ("drip"), 10 * 1000 * 1000, 20, 0.1);
    server.stallAfter (testPath ("sixteen-bytes"), 16, 100000, 40.0);

    for (const char* path : { "silent", "drip", "sixteen-bytes" })
    {
        LogRecorder log;
        auto rig = std::make_unique<UpdaterRig>();
        setenv ("SORVELIN_UPDATE_URL", server.url (testPath (path)).toRawUTF8(), 1);
        rig->updater->startUpdateCheck (true);
        ASSERT_TRUE (pumpUntil ([&] { return server.requests (testPath (path)).size() > 0; })) << path;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        ASSERT_TRUE (rig->updater->isChecking()) << path;

        // The main window closing deletes the Updater on the message thread.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        rig->updater.reset();
        const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
        std::cout << "[ measured ] quitting during a check (" << path << "): " << ms << " ms" << std::endl;
        EXPECT_LT (ms, 1000.0) << path;
        EXPECT_FALSE (log.sawThreadKilledByForce()) << path << ": " << log.lines().joinIntoString ("\n");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
}

// A release server that means harm: nested lists, bodies without end, answers that drip or
// stall, texts of a hundred thousand characters. The check is refused at once with its
// phrase and with little memory, or ends at its time-out; quitting ends it at once.
#include <iostream>
#include "tests/updater/UpdaterTestRig.h"
#include "updater/UpdateCheck.h"
#include "updater/UpdateDownload.h"

using namespace updatertest;

namespace
{
const juce::String noVersion ("The release list did not say which version is the latest.");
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

TEST_F (HostileReleaseServer, AListThatCouldHarmIsRefusedAtOnceWithLittleMemory)
{
    const auto brackets = juce::String::repeatedString ("[", 60000);
    server.body (testPath ("nested"), brackets);
    server.body (testPath ("nested-in-the-assets"), "{\"tag_name\": \"99.0\", \"assets\": " + brackets);
    server.endless (testPath ("endless"));
    // A list of the right form, only far longer than any release list.
    server.body (testPath ("too-long"), releaseJson ("99.0", juce::String::repeatedString ("la ", 2 * 1000 * 1000), "", "", 0, ""));

    for (const char* path : { "nested", "nested-in-the-assets", "endless", "too-long" })
    {
        UpdaterRig rig;
        const auto cost = measureCheck (rig, server.url (testPath (path)), 15000);
        ASSERT_TRUE (cost.ended) << path;
        std::cout << "[ measured ] " << path << ": refused after " << cost.ms << " ms, " << cost.megabytes << " MB more"
                  << std::endl;
        auto* box = waitForAlert ("Updates");
        ASSERT_NE (box, nullptr) << path << "\n" << describeAlerts();
        EXPECT_EQ (box->getDescription(), noVersion) << path;
        // Far below the check's 10 s time-out: refused as it arrives, not waited out.
        EXPECT_LT (cost.ms, 2000.0) << path;
        EXPECT_LT (cost.megabytes, 50.0) << path;
        closeAllAlerts();
    }
}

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

TEST_F (HostileReleaseServer, LongReleaseTextsAreCutInTitlesAndMessages)
{
    // 200 KB of digits and full stops: a version by the letter.
    const auto hugeVersion = "9" + juce::String::repeatedString (".9", 100000);
    const auto hugeAsset = "Sorvelin-Setup-" + juce::String::repeatedString ("x", 200000) + ".run";
    server.body (testPath ("huge-tag"), releaseJson (hugeVersion, "Notes.", hugeAsset,
                                                     "http://127.0.0.1:" + juce::String (refusedPort()) + "/x.run", 10,
                                                     "sha256:" + juce::String::repeatedString ("0", 64)));

    UpdaterRig rig;
    const auto cost = measureCheck (rig, server.url (testPath ("huge-tag")), 15000);
    ASSERT_TRUE (cost.ended);
    std::cout << "[ measured ] a 200 KB tag shown after " << cost.ms << " ms, " << cost.megabytes << " MB more" << std::endl;
    juce::AlertWindow* dialog = nullptr;
    pumpUntil ([&]
               {
                   for (auto* alert : alertWindows())
                       if (alert->getName().endsWith (" is out"))
                           dialog = alert;
                   return dialog != nullptr;
               });
    ASSERT_NE (dialog, nullptr) << describeAlerts();
    EXPECT_TRUE (dialog->getName().startsWith ("Sorvelin 9.9.9")) << dialog->getName().substring (0, 100);
    EXPECT_LT (dialog->getName().length(), 80);
    EXPECT_LE (dialog->getHeight(), 1080);

    // The download window's title and status, and the box that says why it failed.
    auto* update = buttonOf (*dialog, "Update now");
    ASSERT_NE (update, nullptr);
    clickWithMouse (*update);
    ASSERT_TRUE (pumpUntil ([&] { return rig.updater->download != nullptr; }));
    EXPECT_LT (rig.updater->download->getAlertWindow()->getName().length(), 80);
    ASSERT_TRUE (rig.waitForDownload());
    auto* box = waitForAlert ("Update failed");
    ASSERT_NE (box, nullptr) << describeAlerts().substring (0, 300);
    EXPECT_TRUE (box->getDescription().startsWith ("Could not download Sorvelin-Setup-xxx")) << box->getDescription().substring (0, 100);
    EXPECT_LT (box->getDescription().length(), 200);
}

/*
 * Runs update checks against a local server and looks at what the user gets to see. A check takes
 * its address from SORVELIN_UPDATE_URL, asks the server on its own thread and sends the result
 * back through the message loop, so the tests pump that loop before they look at windows. The
 * first tests compare the boxes for good, bad and redirected answers, in manual and automatic
 * checks. The later ones look at the thread: one check at a time, a time limit, and a result that
 * arrives too late.
 */
#include <iostream>
#include "tests/app/MessagePump.h"
#include "tests/updater/UpdaterTestRig.h"
#include "updater/UpdateCheck.h"

using namespace updatertest;

namespace
{
// A route that answers only a request carrying the release list's headers.
juce::var strictRoute (const juce::String& path, int status, const juce::String& body)
{
    // The object is reference counted and belongs to the juce::var that wraps it, so nothing is
    // deleted by hand.
    auto* route = new juce::DynamicObject();
    route->setProperty ("path", path);
    route->setProperty ("status", status);
    route->setProperty ("body", body);
    auto* require = new juce::DynamicObject();
    // The version is joined to the text at compile time, which works only while the macro is a
    // string literal.
    require->setProperty ("User-Agent", "Sorvelin/" SORVELIN_VERSION);
    require->setProperty ("Accept", "application/vnd.github+json");
    route->setProperty ("require", juce::var (require));
    return juce::var (route);
}

// The running version itself with no installer, so a check against it finds nothing newer.
juce::String latestRelease() { return releaseJson (SORVELIN_VERSION, "", "", "", 0, ""); }
} // namespace

class UpdateCheck : public OnScreen {};
class UpdateCheckThread : public WithServer {};

TEST_F (UpdateCheck, AManualCheckTellsWhatTheServerAnswered)
{
    server.add (strictRoute (testPath ("missing"), 404, "{}"));
    server.add (strictRoute (testPath ("busy"), 503, "{}"));
    server.add (strictRoute (testPath ("latest"), 200, latestRelease()));
    server.add (strictRoute (testPath ("beta"), 200, releaseJson ("v1.2.3-beta", "", "", "", 0, "")));
    server.add (strictRoute (testPath ("garbled"), 200, "<html>not a list</html>"));
    // The target is a strict route, so the headers have to be sent again after the redirect for
    // the latest-version text to appear.
    server.redirect (testPath ("moved"), server.url (testPath ("latest")));
    // The target is a bare path, which has to be resolved against the address that sent the
    // redirect.
    server.redirect (testPath ("relative"), testPath ("latest"), 307);
    // Plain http on another host and a file address must both be refused as redirect targets; the
    // check then ends as unreachable.
    server.redirect (testPath ("to-plain-http-elsewhere"), "http://example.org/latest");
    server.redirect (testPath ("to-a-file"), "file:///etc/hostname");
    // A chain of ten redirects is followed to its end; eleven are too many.
    for (int i = 0; i < 11; ++i)
        server.redirect (testPath ("hop" + juce::String (i)), testPath (i == 10 ? "latest" : "hop" + juce::String (i + 1)));

    const juce::String unreachable ("Could not reach GitHub (is this computer online?).");
    const juce::String latest ("This is the latest Sorvelin (" SORVELIN_VERSION ").");
    struct Case { juce::String url; juce::String text; bool warning; };
    // From hop1 the chain runs through hop10 to the list, ten redirects, and hop0 adds one more,
    // so the two rows sit on either side of the limit. A refused redirect, a closed port and a
    // file address all give the same text.
    const Case cases[] = {
        { server.url (testPath ("missing")), "No version has been published yet.", true },
        { server.url (testPath ("busy")), "GitHub answered with error 503.", true },
        { server.url (testPath ("latest")), latest, false },
        { server.url (testPath ("beta")), "The release list did not say which version is the latest.", true },
        { server.url (testPath ("garbled")), "The release list did not say which version is the latest.", true },
        { server.url (testPath ("moved")), latest, false },
        { server.url (testPath ("relative")), latest, false },
        { server.url (testPath ("hop1")), latest, false },
        { server.url (testPath ("hop0")), unreachable, true },
        { server.url (testPath ("to-plain-http-elsewhere")), unreachable, true },
        { server.url (testPath ("to-a-file")), unreachable, true },
        { "http://127.0.0.1:" + juce::String (refusedPort()) + "/latest", unreachable, true },
        { "file:///etc/hostname", unreachable, true },
    };
    for (const auto& c : cases)
    {
        UpdaterRig rig;
        // The false asks for a manual check: each of these addresses, good or bad, has to end in a
        // box.
        ASSERT_TRUE (rig.checkAgainst (c.url, false)) << c.url;
        auto* box = waitForAlert ("Updates");
        ASSERT_NE (box, nullptr) << c.url << "\n" << describeAlerts();
        EXPECT_EQ (box->getDescription(), c.text) << c.url;
        EXPECT_EQ (alertWindows().size(), 1u) << c.url;
        auto* ok = buttonOf (*box, "OK");
        ASSERT_NE (ok, nullptr);
        clickWithMouse (*ok);
        EXPECT_TRUE (pumpUntil ([] { return alertWindows().empty(); })) << "OK closes the box: " << c.url;
    }

    // The headers are also read from the server's own record, so this does not rest on the strict
    // routes alone.
    const auto seen = server.requests (testPath ("latest"));
    ASSERT_GT (seen.size(), 0);
    EXPECT_EQ (seen[0]["User-Agent"].toString(), "Sorvelin/" SORVELIN_VERSION);
    EXPECT_EQ (seen[0]["Accept"].toString(), "application/vnd.github+json");
}

TEST_F (UpdateCheck, AnAutomaticCheckSpeaksOnlyOfANewerReleaseNotSkipped)
{
    server.body (testPath ("missing"), "{}", 404);
    server.body (testPath ("latest"), latestRelease());
    server.body (testPath ("newer"), releaseJson ("v99.0", "Faster.", "", "", 0, ""));

    struct Case { juce::String path; const char* skip; bool dialog; };
    // A skip holds for that one version: "99.0" silences the tag "v99.0", while "99.0.1" does not,
    // although it begins with the same text. Failures and the running version stay silent in an
    // automatic check.
    const Case cases[] = { { "missing", "", false }, { "latest", "", false }, { "newer", "99.0", false },
                           { "newer", "99.0.1", true }, { "newer", "", true } };
    for (const auto& c : cases)
    {
        UpdaterRig rig;
        rig.settings->setValue ("skipVersion", c.skip);
        ASSERT_TRUE (rig.checkAgainst (server.url (testPath (c.path)), true)) << c.path;
        // The result arrives as a posted message; without this an empty list of windows would
        // prove nothing.
        windowtest::pumpPosted();
        if (c.dialog)
            EXPECT_NE (waitForAlert ("Sorvelin 99.0 is out"), nullptr) << c.path << " skip " << c.skip;
        else
            EXPECT_TRUE (alertWindows().empty()) << c.path << " skip " << c.skip << ": " << describeAlerts();
    }

    // The user who asked is told even about the version they skipped.
    UpdaterRig rig;
    rig.settings->setValue ("skipVersion", "99.0");
    ASSERT_TRUE (rig.checkAgainst (server.url (testPath ("newer")), false));
    EXPECT_NE (waitForAlert ("Sorvelin 99.0 is out"), nullptr);
}

TEST_F (UpdateCheckThread, OneCheckAtATimeAndTheMessageThreadNeverWaits)
{
    // One second keeps the first check running while the second is tried.
    server.stall (testPath ("slow"), 1.0);

    UpdaterRig rig;
    setenv ("SORVELIN_UPDATE_URL", server.url (testPath ("slow")).toRawUTF8(), 1);
    const auto before = juce::Time::getMillisecondCounterHiRes();
    rig.updater->startUpdateCheck (true);
    const auto startMs = juce::Time::getMillisecondCounterHiRes() - before;
    std::cout << "[ measured ] starting a check on the message thread: " << startMs << " ms" << std::endl;
    // The bound is a tenth of the server's delay, so a start that waited for the answer could not
    // meet it.
    EXPECT_LT (startMs, 100.0) << "the check runs on its own thread";
    ASSERT_TRUE (rig.updater->isChecking());
    // The address serves as the check's identity: a replaced check would show up as another
    // pointer.
    const auto* first = rig.updater->check.get();
    rig.updater->startUpdateCheck (false);
    EXPECT_EQ (rig.updater->check.get(), first) << "a second check while one runs does nothing";
    EXPECT_TRUE (first->isThreadRunning());
    EXPECT_EQ (first->getThreadName(), "Sorvelin update check");

    ASSERT_TRUE (pumpUntil ([&] { return ! rig.updater->isChecking(); }, 15000));
    // One request shows that the second call did not reach the server either. No box follows,
    // because the check that ran was the automatic one.
    EXPECT_EQ (server.requests (testPath ("slow")).size(), 1);
    EXPECT_TRUE (alertWindows().empty()) << describeAlerts();

    // While a download is under way no check starts either.
    rig.updater->downloading = true;
    // The flag is set by hand in place of a real download. The call is a manual one, so even a
    // user's own request gives way.
    rig.updater->startUpdateCheck (false);
    EXPECT_FALSE (rig.updater->isChecking());
    rig.updater->downloading = false;
}

TEST_F (UpdateCheckThread, AServerThatNeverAnswersEndsTheAutomaticCheckSilentlyWithinItsTimeout)
{
    // The server holds back far longer than the test waits, so only the check's own time-out can
    // end it in time.
    server.stall (testPath ("silent"), 40.0);

    UpdaterRig rig;
    setenv ("SORVELIN_UPDATE_URL", server.url (testPath ("silent")).toRawUTF8(), 1);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    rig.updater->startUpdateCheck (true);

    // The message loop keeps turning meanwhile: a 50 ms timer ticks all along.
    struct Ticker : juce::Timer
    {
        // Timer callbacks come on the message thread, which also runs this test, so a plain int is
        // enough.
        int ticks = 0;
        void timerCallback() override { ++ticks; }
    } ticker;
    ticker.startTimer (50);
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.updater->isChecking(); }, 14000)) << "the check outlived its 10 s time-out";
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    std::cout << "[ measured ] an unanswered automatic check ended after " << seconds << " s, the message loop ticking "
              << ticker.ticks << " times" << std::endl;
    // A 50 ms timer ticks at most 20 times a second. Asking for more than 10 leaves room for a
    // slow machine: a check of 10 s needs over 100 ticks out of about 200.
    EXPECT_GT (ticker.ticks, (int) (seconds * 10)) << "the message thread was held up";
    EXPECT_LT (seconds, 13.0);
    EXPECT_TRUE (alertWindows().empty()) << describeAlerts();
}

TEST_F (UpdateCheckThread, AResultArrivingAfterTheUpdaterIsGoneDoesNothing)
{
    server.body (testPath ("latest"), latestRelease());

    auto rig = std::make_unique<UpdaterRig>();
    setenv ("SORVELIN_UPDATE_URL", server.url (testPath ("latest")).toRawUTF8(), 1);
    // A manual check on purpose: it would normally open a box, so silence afterwards means
    // something.
    rig->updater->startUpdateCheck (false);
    rig->updater.reset();   // waits for the thread; its result is still queued
    // Delivers the queued result now that its Updater no longer exists.
    windowtest::pumpPosted();
    EXPECT_TRUE (alertWindows().empty()) << describeAlerts();
}

#include <gtest/gtest.h>
#include "app/StallWatch.h"
#include "tests/app/ProgramRunner.h"

namespace
{
// Feeds the detector as the watch thread would, every 100 ms of the clock from `from` to
// `to`, with the heartbeat stuck at `heartbeat`; returns the stalls it reported.
std::vector<StallDetector::Stall> watch (StallDetector& detector, double from, double to, double heartbeat, float load)
{
    std::vector<StallDetector::Stall> stalls;
    for (double now = from; now <= to + 1e-9; now += 100.0)
        if (auto stall = detector.look (now, heartbeat, load))
            stalls.push_back (*stall);
    return stalls;
}
} // namespace

TEST (StallWatch, OnlyFreezesOverASecondAreReportedOnceTheWindowAnswers)
{
    StallDetector detector;
    EXPECT_TRUE (watch (detector, 100.0, 5000.0, 0.0, 2.0f).empty()) << "nothing before the first heartbeat";

    // 0.8 s without a tick is no stall.
    EXPECT_TRUE (watch (detector, 10000.0, 10800.0, 10000.0, 0.5f).empty());
    EXPECT_TRUE (watch (detector, 10900.0, 11000.0, 10900.0, 0.5f).empty());

    // 2 s: nothing while it lasts, one report when the next heartbeat comes.
    EXPECT_TRUE (watch (detector, 20000.0, 22000.0, 20000.0, 0.4f).empty());
    auto ended = watch (detector, 22000.0, 22300.0, 22000.0, 0.1f);
    ASSERT_EQ (ended.size(), 1u);
    EXPECT_DOUBLE_EQ (ended[0].seconds, 2.0);
    EXPECT_FLOAT_EQ (ended[0].worstLoad, 0.4f);

    // A second freeze has its own worst load.
    EXPECT_TRUE (watch (detector, 30000.0, 33000.0, 30000.0, 0.25f).empty());
    ended = watch (detector, 33000.0, 33000.0, 33000.0, 0.9f);
    ASSERT_EQ (ended.size(), 1u);
    EXPECT_DOUBLE_EQ (ended[0].seconds, 3.0);
    EXPECT_FLOAT_EQ (ended[0].worstLoad, 0.25f);
}

TEST (StallWatch, TheLineNamesTimeLengthPageAndLoad)
{
    const juce::Time when (2026, 2, 9, 14, 5, 7);   // 9 March, local time
    EXPECT_EQ (stallLogLine (when, { 2.04, 1.235f }, 5),
               "2026-03-09 14:05:07  the window stopped for 2.0 s on the Sequencer page; the sound was at 124% of real "
               "time at worst (over 100% means it could not keep up)\n");
    EXPECT_EQ (stallPageName (-3), "Voice");
    EXPECT_EQ (stallPageName (2), "Master effects");
    EXPECT_EQ (stallPageName (9), "Sequencer");
}

TEST (StallWatch, TheThreadAppendsEachStallToTheLogInCrLf)
{
    const auto folder = uniqueTemporaryFolder ("sorvelin-stall");
    const auto log = folder.getChildFile ("Sorvelin log.txt");
    ASSERT_TRUE (log.replaceWithText ("an earlier line\r\n"));

    std::atomic<double> clock { 50000.0 };
    std::atomic<float> load { 0.3f };
    {
        std::atomic<int> looks { 0 };
        StallWatch stallWatch (load, log, [&] { ++looks; return clock.load(); });
        stallWatch.pageShown = 3;
        stallWatch.heartbeat = 50000.0;
        ASSERT_TRUE (stallWatch.startThread (juce::Thread::Priority::low));

        // The watch's thread looks when it will, so each step waits for it to have looked
        // (a busy machine may let it look late) instead of for a fixed time.
        const auto linesInLog = [&] { return juce::StringArray::fromLines (log.loadFileAsString().trim()).size(); };
        for (int freeze = 0; freeze < 2; ++freeze)
        {
            clock = clock.load() + 1500.0;   // the window stops for 1.5 s...
            const int seen = looks.load();
            ASSERT_TRUE (waitFor ([&] { return looks.load() >= seen + 2; }, 30000));
            stallWatch.heartbeat = clock.load();   // ...and answers again
            ASSERT_TRUE (waitFor ([&] { return linesInLog() >= 2 + freeze; }, 30000));
        }
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (log.loadFileAsData (bytes));
    juce::StringArray lines;
    lines.addTokens (bytes.toString(), "\n", {});
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 3) << bytes.toString();
    EXPECT_EQ (lines[0], "an earlier line\r");
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_TRUE (lines[i].contains ("  the window stopped for 1.5 s on the Tuning page; the sound was at 30% of real time"))
            << lines[i];
        EXPECT_TRUE (lines[i].endsWith ("\r"));
    }
    folder.deleteRecursively();
}

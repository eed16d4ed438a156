/*
 * Times how long the message thread stays silent and writes one line of text per silence. The loop
 * in run wakes, hands the clock, the heartbeat and the load to the detector, and gets a result
 * back only once a silence has ended. The line is then built and appended. Heartbeat, page and
 * load cross threads as atomics, while the detector's state is used by the watch thread alone.
 */
#include "app/StallWatch.h"
#include "model/ProjectText.h"
#include "platform/SystemFolders.h"

namespace
{
constexpr double stallAfterMs = 1000.0;
constexpr int wakeEveryMs = 100;
constexpr int stopWaitMs = 1000;
} // namespace

std::optional<StallDetector::Stall> StallDetector::look (double nowMs, double heartbeatMs, float loadNow)
{
    if (! (heartbeatMs > 0.0))
        return std::nullopt;

    if (nowMs - heartbeatMs > stallAfterMs)
    {
        // Set once per stall: with a heartbeat of 5000 a look at 6100 stores 5000, and when the
        // heartbeat has become 8200 a look at 8250 returns 3.2 s.
        if (stallStart == 0.0)
            stallStart = heartbeatMs;
        worst = juce::jmax (worst, loadNow);
        return std::nullopt;
    }

    if (stallStart == 0.0)
        return std::nullopt;

    const Stall ended { (heartbeatMs - stallStart) / 1000.0, worst };
    stallStart = 0.0;
    worst = 0.0f;
    return ended;
}

juce::String stallPageName (int page)
{
    static const char* const names[] = { "Voice", "Layer effects", "Master effects", "Tuning", "Capture", "Sequencer" };
    return names[juce::jlimit (0, 5, page)];
}

juce::String stallLogLine (const juce::Time& when, const StallDetector::Stall& stall, int page)
{
    return when.formatted ("%Y-%m-%d %H:%M:%S") + "  the window stopped for " + juce::String (stall.seconds, 1)
           + " s on the " + stallPageName (page) + " page; the sound was at "
           + juce::String (juce::roundToInt (stall.worstLoad * 100.0f))
           + "% of real time at worst (over 100% means it could not keep up)\n";
}

juce::File stallLogFile()
{
    return userDocumentsFolder().getChildFile ("Sorvelin log.txt");
}

void appendStallLine (const juce::File& log, const juce::String& line)
{
    juce::FileOutputStream out (log, 16384);   // appends at the end
    if (! out.openedOk())
        return;
    const auto bytes = crLfUtf8 (line);
    out.write (bytes.getData(), bytes.getSize());
}

StallWatch::StallWatch (const std::atomic<float>& loadPeak, juce::File log, std::function<double()> clock)
    : juce::Thread ("Sorvelin stall watch"), load (loadPeak), logFile (std::move (log)),
      now (clock ? std::move (clock) : std::function<double()> ([] { return juce::Time::getMillisecondCounterHiRes(); }))
{
}

StallWatch::~StallWatch()
{
    // The thread has to end while the members that run reads still exist; stopThread also wakes it
    // from its wait.
    stopThread (stopWaitMs);
}

void StallWatch::run()
{
    while (! threadShouldExit())
    {
        wait (wakeEveryMs);
        if (threadShouldExit())
            break;
        if (const auto stall = detector.look (now(), heartbeat.load(), load.load()))
            appendStallLine (logFile != juce::File() ? logFile : stallLogFile(), stallLogLine (juce::Time::getCurrentTime(), *stall, pageShown.load()));
    }
}

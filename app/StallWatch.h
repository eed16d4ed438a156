#pragma once
#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <optional>

// Noticing that the message thread stopped answering: the message thread's timer stores
// its heartbeat, and a watch thread that wakes every 100 ms counts a heartbeat older than
// one second as a stall, which it writes into the log once the window answers again.

// The watch's reasoning, apart from its thread and clock: fed the time now, the last
// heartbeat (both in milliseconds, 0 = no heartbeat yet) and the sound's load, it answers
// with the stall that has just ended, if one has.
class StallDetector
{
public:
    struct Stall
    {
        double seconds = 0.0;   // from the last heartbeat before it to the first after it
        float worstLoad = 0.0f; // the highest load seen while it lasted
    };

    std::optional<Stall> look (double nowMs, double heartbeatMs, float load);

private:
    double stallStart = 0.0;   // the last heartbeat before the stall; 0 = none under way
    float worst = 0.0f;
};

// The page's name in the log; an index below 0 names the first page, above 5 the last.
juce::String stallPageName (int page);

// One line of the log (ending in "\n"): the local time, how long the window stopped, the
// page shown and the worst load in percent.
juce::String stallLogLine (const juce::Time& when, const StallDetector::Stall& stall, int page);

// "Sorvelin log.txt" in the user folder.
juce::File stallLogFile();

// Appends the line to the log with CR LF line ends; a log that cannot be opened loses it.
void appendStallLine (const juce::File& log, const juce::String& line);

// The watch thread ("Sorvelin stall watch"): it reads the heartbeat and page that the
// message thread stores and the sound's load, and writes each ended stall to the log.
class StallWatch : public juce::Thread
{
public:
    // `log` is where lines go (empty: stallLogFile, found when a line is written); `clock`
    // gives the time in milliseconds on the heartbeat's scale (the high-resolution
    // millisecond counter unless a test gives its own).
    explicit StallWatch (const std::atomic<float>& loadPeak, juce::File log = {}, std::function<double()> clock = {});
    ~StallWatch() override;

    void run() override;

    std::atomic<double> heartbeat { 0.0 };
    std::atomic<int> pageShown { 0 };

private:
    const std::atomic<float>& load;
    const juce::File logFile;
    const std::function<double()> now;
    StallDetector detector;
};

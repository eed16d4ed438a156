#pragma once
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <map>
#include <optional>
#include <sys/types.h>

// Starts the real Sorvelin program as a separate process, the way a user's shell would,
// with its own environment (a temporary HOME and XDG folders), and collects its exit
// code and standard error.
struct ProgramRun
{
    int exitCode = -1;        // -1 when it did not end in time (it is then killed)
    juce::String standardError;
};

// The built program beside the test binary (or in $SORVELIN_TEST_BINARY_DIR); a file
// that does not exist when it was not built.
juce::File sorvelinProgram();

class RunningProgram
{
public:
    // Starts the program with these arguments in the working folder, with the test's
    // environment changed by `environment` (an empty value removes the variable).
    RunningProgram (const juce::StringArray& args, const juce::File& workingFolder,
                    const std::map<juce::String, juce::String>& environment);
    ~RunningProgram();

    bool started() const noexcept { return pid > 0; }
    pid_t processId() const noexcept { return pid; }

    // Waits for the end; kills it after the timeout.
    ProgramRun waitForExit (int timeoutMs);
    // True once it has ended (what it left is then kept for waitForExit); it goes on
    // otherwise.
    bool hasEnded();

private:
    pid_t pid = -1;
    int errorPipe = -1;
    juce::String collected;
    std::optional<ProgramRun> finished;

    void drainError();
};

// Runs a tool with an argument list and waits for its end; true when it ended well, its
// standard output in `output`. On another X display than the test's own when one is named.
bool runTool (const juce::StringArray& args, juce::String* output = nullptr, const juce::String& display = {});

// The ids of the visible X windows of one process whose title matches the pattern: the
// main window is "Sorvelin  -  " and the song's name, the start panel's dialog "Sorvelin",
// its menus "menu". On another X display than the test's own when one is named.
juce::StringArray sorvelinWindows (pid_t pid, const juce::String& title = "^Sorvelin  -  ", const juce::String& display = {});

// A new empty folder in the temporary folder, its name unique to this process, so tests
// running side by side never share one.
juce::File uniqueTemporaryFolder (const juce::String& prefix);

// A temporary home for one run: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME inside it.
struct TemporaryHome
{
    TemporaryHome();
    ~TemporaryHome();
    juce::File folder;
    std::map<juce::String, juce::String> environment() const;
};

// Sends the window an event that means nothing to it (a property of no meaning set on
// it). The framework reads its X events when its connection to the X server has data to
// read, so events that its X library has already taken in while it waited for some reply
// stay unread until the next event comes; on a desktop the user's hand moving the
// pointer brings one. A wait for what the program does with a click, a key or a close
// sends this now and then, as the only thing that moves meanwhile.
void wakeWindow (const juce::String& window);

// This test process's own HOME and XDG folders in a temporary home for its life, so that
// Documents, the user folder, the autosave, the settings and the trash are the test's own.
struct ScratchHome
{
    ScratchHome();
    ~ScratchHome();
    juce::File file (const juce::String& name) const { return home.folder.getChildFile (name); }

    TemporaryHome home;
    std::map<juce::String, juce::String> previous;
};

// A window's place on the screen, from xdotool; empty when it cannot be found.
juce::Rectangle<int> windowGeometry (const juce::String& window);

// The share of pixels whose colour differs clearly (by more than `tolerance` in a colour
// channel) between two pictures; 1 when their sizes differ or one is missing.
double differingShare (const juce::Image& a, const juce::Image& b, int tolerance);

// Checks the condition until it holds or the time is up, doing `meanwhile` between checks;
// true as soon as it held. Each check runs the condition once, so it may take a picture
// or a recording.
template <typename Condition, typename Meanwhile>
bool waitFor (Condition done, int ms, Meanwhile meanwhile)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    for (;;)
    {
        if (done())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        meanwhile();
    }
}

// The same, checking every 20 ms.
template <typename Condition>
bool waitFor (Condition done, int ms)
{
    return waitFor (done, ms, [] { juce::Thread::sleep (20); });
}

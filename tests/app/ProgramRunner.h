#pragma once
#include <juce_core/juce_core.h>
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

private:
    pid_t pid = -1;
    int errorPipe = -1;
    juce::String collected;
    std::optional<ProgramRun> finished;

    void drainError();
};

// The ids of the visible X windows titled exactly "Sorvelin" of one process.
juce::StringArray sorvelinWindows (pid_t pid);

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

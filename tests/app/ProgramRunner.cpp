/*
 * Runs the program under test as a child process and gives the tests their isolated homes, X
 * window tools and picture comparison. The RunningProgram constructor forks with a pipe on the
 * child's standard error; hasEnded and waitForExit then poll that pipe and the process, and
 * whichever sees the end first stores the result in `finished`, which later calls return.
 * TemporaryHome supplies the variables that either go to such a child or, through ScratchHome,
 * replace the test process's own until it is destroyed. The window helpers run xdotool and xprop
 * as outside tools.
 */
#include "tests/app/ProgramRunner.h"
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

juce::File sorvelinProgram()
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("SORVELIN_TEST_BINARY_DIR", {});
    if (dir.isNotEmpty())
        return juce::File (dir).getChildFile ("Sorvelin");
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("Sorvelin");
}

RunningProgram::RunningProgram (const juce::StringArray& args, const juce::File& workingFolder,
                                const std::map<juce::String, juce::String>& environment)
{
    // The environment of the child: ours, changed as asked.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        std::string entry (*e);
        const auto eq = entry.find ('=');
        // Split at the first equals sign, so "A=b=c" gives the name A and the value "b=c".
        if (eq != std::string::npos)
            env[entry.substr (0, eq)] = entry.substr (eq + 1);
    }
    for (const auto& [name, value] : environment)
    {
        if (value.isEmpty())
            env.erase (name.toStdString());
        else
            env[name.toStdString()] = value.toStdString();
    }

    std::vector<std::string> envText, argText;
    for (const auto& [name, value] : env)
        envText.push_back (name + "=" + value);
    // The path is absolute, so the chdir before execve does not change which file is run.
    argText.push_back (sorvelinProgram().getFullPathName().toStdString());
    for (const auto& a : args)
        argText.push_back (a.toStdString());

    // These pointers refer to the characters inside envText and argText, so both lists must be
    // complete first: adding a string later could move the others and leave the pointers dangling.
    std::vector<char*> envp, argv;
    for (auto& s : envText) envp.push_back (s.data());
    for (auto& s : argText) argv.push_back (s.data());
    // execve finds the end of each array by its null pointer.
    envp.push_back (nullptr);
    argv.push_back (nullptr);

    int fds[2];
    // With no pipe there is no fork: pid stays -1, started() is false and waitForExit returns the
    // default run with exit code -1.
    if (pipe (fds) != 0)
        return;

    const auto folder = workingFolder.getFullPathName().toStdString();
    pid = fork();
    if (pid == 0)
    {
        dup2 (fds[1], STDERR_FILENO);
        const int devNull = open ("/dev/null", O_WRONLY);
        if (devNull >= 0)
            dup2 (devNull, STDOUT_FILENO);
        close (fds[0]);
        close (fds[1]);
        if (chdir (folder.c_str()) != 0)
            _exit (127);
        execve (argv[0], argv.data(), envp.data());
        // Reached only when execve fails. 127 is the code a shell gives for a command it cannot
        // find, and _exit leaves out the exit handlers and buffered output copied from the test
        // process.
        _exit (127);
    }

    close (fds[1]);
    errorPipe = fds[0];
    // A read from an empty pipe now returns -1 at once. A blocking read would stall the polling
    // loops, and waitForExit could not keep its timeout.
    fcntl (errorPipe, F_SETFL, fcntl (errorPipe, F_GETFL) | O_NONBLOCK);
}

RunningProgram::~RunningProgram()
{
    // Once `finished` is set the child has been reaped and its pid may belong to another process,
    // so it must not be signalled.
    if (pid > 0 && ! finished.has_value())
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
    if (errorPipe >= 0)
        close (errorPipe);
}

void RunningProgram::drainError()
{
    char chunk[4096];
    for (;;)
    {
        const auto got = read (errorPipe, chunk, sizeof (chunk));
        if (got <= 0)
            break;
        collected += juce::String::fromUTF8 (chunk, (int) got);
    }
}

bool RunningProgram::hasEnded()
{
    if (finished.has_value())
        return true;
    if (pid <= 0)
        return false;
    // Emptied on each poll, because a child that fills the pipe would block in its write and never
    // end.
    drainError();
    int status = 0;
    if (waitpid (pid, &status, WNOHANG) != pid)
        return false;
    ProgramRun run;
    // A normal exit keeps its code; death by a signal gives 128 plus its number, as in a shell, so
    // SIGSEGV (11) reads as 139.
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    // Picks up what the child wrote between the first drain and its end.
    drainError();
    run.standardError = collected;
    finished = run;
    return true;
}

ProgramRun RunningProgram::waitForExit (int timeoutMs)
{
    if (finished.has_value())
        return *finished;

    ProgramRun run;
    if (pid <= 0)
        return run;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        drainError();
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
        {
            run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            break;
        }
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            kill (pid, SIGKILL);
            // Reaps the killed child, which would otherwise stay a zombie. The exit code keeps its
            // default -1, which marks the timeout.
            waitpid (pid, nullptr, 0);
            break;
        }
        juce::Thread::sleep (10);
    }
    drainError();
    run.standardError = collected;
    finished = run;
    return run;
}

juce::File uniqueTemporaryFolder (const juce::String& prefix)
{
    static std::atomic<int> counter { 0 };
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (;;)
    {
        // The pid separates processes and the atomic counter separates calls within one, as in
        // "home-1234-0" and then "home-1234-1". A name left by an earlier process with the same
        // pid is passed over on the next turn.
        auto folder = temp.getChildFile (prefix + "-" + juce::String ((int) getpid()) + "-" + juce::String (counter++));
        if (! folder.exists() && folder.createDirectory())
            return folder;
    }
}

TemporaryHome::TemporaryHome()
    : folder (uniqueTemporaryFolder ("sorvelin-home"))
{
    folder.getChildFile ("config").createDirectory();
    folder.getChildFile ("data").createDirectory();
}

TemporaryHome::~TemporaryHome()
{
    folder.deleteRecursively();
}

std::map<juce::String, juce::String> TemporaryHome::environment() const
{
    // The empty last value means removal, both to RunningProgram and to ScratchHome.
    return { { "HOME", folder.getFullPathName() },
             { "XDG_CONFIG_HOME", folder.getChildFile ("config").getFullPathName() },
             { "XDG_DATA_HOME", folder.getChildFile ("data").getFullPathName() },
             { "XDG_DOCUMENTS_DIR", "" } };
}

ScratchHome::ScratchHome()
{
    for (const auto& [name, value] : home.environment())
    {
        // Only variables that were set are remembered; the destructor unsets a name missing from
        // `previous`. It does so before the member `home` deletes its folder.
        if (const char* old = std::getenv (name.toRawUTF8()))
            previous[name] = old;
        if (value.isEmpty())
            unsetenv (name.toRawUTF8());
        else
            setenv (name.toRawUTF8(), value.toRawUTF8(), 1);
    }
}

ScratchHome::~ScratchHome()
{
    for (const auto& [name, value] : home.environment())
    {
        if (previous.count (name) > 0)
            setenv (name.toRawUTF8(), previous[name].toRawUTF8(), 1);
        else
            unsetenv (name.toRawUTF8());
    }
}

bool runTool (const juce::StringArray& args, juce::String* output, const juce::String& display)
{
    juce::StringArray command;
    // Going through env changes DISPLAY for this tool alone and leaves the test's own environment
    // as it is.
    if (display.isNotEmpty())
        command.addArray ({ "env", "DISPLAY=" + display });
    command.addArray (args);
    juce::ChildProcess tool;
    if (! tool.start (command, juce::ChildProcess::wantStdOut))
        return false;
    // Read to the end before waiting, since a tool with much output would block on a full pipe and
    // not finish.
    const auto text = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (10000);
    if (output != nullptr)
        *output = text;
    return tool.getExitCode() == 0;
}

juce::StringArray sorvelinWindows (pid_t pid, const juce::String& title, const juce::String& display)
{
    juce::String found;
    runTool ({ "xdotool", "search", "--all", "--onlyvisible", "--pid", juce::String ((int) pid), "--name", title }, &found, display);
    // Only the ids: xdotool also reports X errors when another program's window goes
    // away while it searches.
    juce::StringArray ids;
    for (const auto& line : juce::StringArray::fromLines (found))
        if (line.trim().isNotEmpty() && line.trim().containsOnly ("0123456789"))
            ids.add (line.trim());
    return ids;
}

void wakeWindow (const juce::String& window)
{
    juce::ChildProcess tool;
    if (tool.start (juce::StringArray { "xprop", "-id", window, "-f", "_SORVELIN_TEST_WAKE", "8s", "-set", "_SORVELIN_TEST_WAKE", "1" }, 0))
        tool.waitForProcessToFinish (30000);
}

juce::Rectangle<int> windowGeometry (const juce::String& window)
{
    juce::ChildProcess tool;
    if (! tool.start (juce::StringArray { "xdotool", "getwindowgeometry", "--shell", window }, juce::ChildProcess::wantStdOut))
        return {};
    const auto text = tool.readAllProcessOutput();
    if (tool.getExitCode() != 0)
        return {};
    juce::StringPairArray values;
    // A line "WIDTH=800" is stored as WIDTH and 800; a name that never appears reads as 0 below.
    for (const auto& line : juce::StringArray::fromLines (text))
        values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
    return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
}

double differingShare (const juce::Image& a, const juce::Image& b, int tolerance)
{
    if (a.isNull() || a.getBounds() != b.getBounds())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // The comparison is strict: with a tolerance of 10, a channel difference of 10 passes
            // and 11 counts. A pixel counts once however many channels differ, and alpha is
            // ignored.
            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                || std::abs (p.getBlue() - q.getBlue()) > tolerance)
                ++differing;
        }
    return (double) differing / (double) (a.getWidth() * a.getHeight());
}

#include "platform/ProgramLaunch.h"
#include <fcntl.h>
#include <spawn.h>
#include <vector>

extern char** environ;

namespace
{
// posix_spawn reports a program that cannot be executed as an error (glibc waits for the
// exec), which a plain fork would not. The child gets its own session, so closing this
// program's terminal does not end it.
bool spawn (const juce::String& program, const juce::StringArray& arguments, bool searchPath)
{
    std::vector<std::string> texts;
    texts.push_back (program.toStdString());
    for (const auto& a : arguments)
        texts.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& t : texts)
        argv.push_back (t.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    const int result = searchPath ? posix_spawnp (&pid, argv[0], &actions, &attributes, argv.data(), environ)
                                  : posix_spawn (&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    return result == 0;
}
} // namespace

bool startProgram (const juce::File& program, const juce::StringArray& arguments)
{
    return program.existsAsFile() && spawn (program.getFullPathName(), arguments, false);
}

bool openWebPage (const juce::String& address)
{
    return spawn ("xdg-open", { address }, true);
}

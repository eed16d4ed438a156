#include "tests/support/DummyJackServer.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A few names are enough for the test programs that run at once on this computer.
constexpr int nameCount = 4;

juce::String nameOfSlot (int slot) { return "sorvelin-test-" + juce::String (slot); }
juce::File lockOfSlot (int slot) { return juce::File ("/tmp/sorvelin-jack-" + juce::String (slot) + ".lock"); }
juce::File logOfSlot (int slot) { return juce::File ("/tmp/sorvelin-jack-" + juce::String (slot) + ".log"); }

bool lockFile (int fd, bool wait) { return flock (fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0; }

// A free name's lock (trying them all, then waiting for one); -1 when none can be had.
int claimName (int& slot)
{
    for (int pass = 0; pass < 2; ++pass)
        for (int s = 0; s < nameCount; ++s)
        {
            const bool wait = pass == 1;
            if (wait && s != (int) (getpid() % nameCount))
                continue;
            const int fd = open (lockOfSlot (s).getFullPathName().toRawUTF8(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
            if (fd < 0)
                continue;
            if (lockFile (fd, wait))
            {
                slot = s;
                return fd;
            }
            close (fd);
        }
    return -1;
}

// What JACK leaves in /dev/shm for a server name when its server or a client is killed:
// the server's sockets and every client's semaphores.
void removeLeftoversOf (const juce::String& name)
{
    const juce::String socketPrefix = "jack_" + name + "_";
    const juce::String semaphorePrefix = "jack_sem." + juce::String ((int) getuid()) + "_" + name + "_";
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/dev/shm"), false, "jack_*",
                                                            juce::File::findFilesAndDirectories))
    {
        const auto leaf = entry.getFile().getFileName();
        if (leaf.startsWith (socketPrefix) || leaf.startsWith (semaphorePrefix))
            unlink (entry.getFile().getFullPathName().toRawUTF8());
    }
}

bool isRunningJackd (pid_t pid)
{
    if (pid <= 0 || (kill (pid, 0) != 0 && errno == ESRCH))
        return false;
    return juce::File ("/proc/" + juce::String ((int) pid) + "/comm").loadFileAsString().startsWith ("jackd");
}

// JACK's list of servers, as libjack lays it out in its shared registry, and the SysV
// semaphore that guards it.
constexpr juce::uint32 registryMagic = 0x4a41434b;   // "JACK"
constexpr int serverSlots = 8, serverEntryBytes = 264, serversOffset = 24;
constexpr key_t registryLockKey = 0x282929;

// A server of this name that a killed test left running (the name's lock is ours, so no
// running test owns it): asked to end, it takes its entry out of the list.
void endLeftoverServer (pid_t pid, const juce::String& name)
{
    // The arguments are separated by zero bytes.
    juce::MemoryBlock commandLine;
    juce::File ("/proc/" + juce::String ((int) pid) + "/cmdline").loadFileAsData (commandLine);
    for (size_t i = 0; i < commandLine.getSize(); ++i)
        if (commandLine[i] == 0)
            commandLine[i] = ' ';
    if (! commandLine.toString().contains (" -n " + name + " "))
        return;
    kill (pid, SIGTERM);
    for (int waited = 0; waited < 5000 && kill (pid, 0) == 0; waited += 20)
        juce::Thread::sleep (20);
    if (kill (pid, 0) == 0)
        kill (pid, SIGKILL);
}

// Takes the entries of earlier test servers whose jackd is gone out of JACK's list, as
// jackd itself does for a dead entry of its own name, and ends a leftover server of the
// rig's own name; other servers' entries are left.
void reclaimDeadTestServers (const juce::String& ownName)
{
    const int fd = open ("/dev/shm/jack-shm-registry", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    const size_t header = serversOffset + serverSlots * serverEntryBytes;
    if (fstat (fd, &info) != 0 || (size_t) info.st_size < header)
    {
        close (fd);
        return;
    }
    auto* bytes = (char*) mmap (nullptr, header, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close (fd);
    if (bytes == MAP_FAILED)
        return;

    juce::uint32 fields[6] {};
    std::memcpy (fields, bytes, sizeof (fields));
    const int lock = semget (registryLockKey, 1, 0);
    sembuf take { 0, -1, SEM_UNDO }, give { 0, 1, SEM_UNDO };
    timespec patience { 2, 0 };
    if (fields[0] == registryMagic && fields[4] == header && lock >= 0 && semtimedop (lock, &take, 1, &patience) == 0)
    {
        const juce::String user = "jack-" + juce::String ((int) getuid()) + ":";
        pid_t leftover = 0;
        for (int i = 0; i < serverSlots; ++i)
        {
            char* entry = bytes + serversOffset + i * serverEntryBytes;
            pid_t pid = 0;
            std::memcpy (&pid, entry, sizeof (pid));
            const juce::String name (juce::CharPointer_UTF8 (entry + sizeof (pid_t)), (size_t) (serverEntryBytes - sizeof (pid_t) - 1));
            if (pid == 0 || ! name.startsWith (user + "sorvelin-test"))
                continue;
            if (! isRunningJackd (pid))
                std::memset (entry, 0, serverEntryBytes);
            else if (name == user + ownName + ":")
                leftover = pid;
        }
        semop (lock, &give, 1);
        if (leftover != 0)
            endLeftoverServer (leftover, ownName);
    }
    munmap (bytes, header);
}

juce::String toolOutput (const juce::StringArray& args)
{
    juce::ChildProcess tool;
    if (! tool.start (args, juce::ChildProcess::wantStdOut))
        return {};
    return tool.readAllProcessOutput();
}
} // namespace

bool DummyJackServer::installed()
{
    return juce::File ("/usr/bin/jackd").existsAsFile() && juce::File ("/usr/bin/jack_lsp").existsAsFile();
}

DummyJackServer::DummyJackServer (int blockSize, int sampleRate)
{
    if (! installed())
    {
        whyNot = "jackd is not installed";
        return;
    }
    nameLock = claimName (slot);
    if (nameLock < 0)
    {
        whyNot = "no lock file for a server name in /tmp";
        return;
    }
    serverName = nameOfSlot (slot);
    // The children started here find the server by its name, and never start one of their own.
    setenv ("JACK_DEFAULT_SERVER", serverName.toRawUTF8(), 1);
    setenv ("JACK_NO_START_SERVER", "1", 1);

    // A first try can meet a list full of dead entries: they are taken out and it tries again.
    for (int attempt = 0; attempt < 2 && ! isRunning; ++attempt)
    {
        removeLeftoversOf (serverName);
        if (start (blockSize, sampleRate))
            isRunning = true;
        else
        {
            whyNot = logOfSlot (slot).loadFileAsString().trim();
            stop();
            reclaimDeadTestServers (serverName);
        }
    }
}

bool DummyJackServer::start (int blockSize, int sampleRate)
{
    const auto log = logOfSlot (slot).getFullPathName();
    const auto block = juce::String (blockSize), rate = juce::String (sampleRate);
    const char* args[] = { "jackd", "-n", serverName.toRawUTF8(), "--no-realtime", "-d", "dummy",
                           "-r", rate.toRawUTF8(), "-p", block.toRawUTF8(), nullptr };
    const pid_t parent = getpid();
    server = fork();
    if (server == 0)
    {
        // The server ends with the test that started it, even when the test is killed.
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit (1);
        const int out = open (log.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
        {
            dup2 (out, STDOUT_FILENO);
            dup2 (out, STDERR_FILENO);
        }
        execvp ("jackd", const_cast<char* const*> (args));
        _exit (127);
    }
    if (server < 0)
    {
        server = -1;
        return false;
    }

    // Ready once its ports are listed; a server that ends meanwhile has said why.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        int status = 0;
        if (waitpid (server, &status, WNOHANG) == server)
        {
            server = -1;
            return false;
        }
        if (toolOutput ({ "jack_lsp" }).contains ("system:playback_1"))
            return true;
        juce::Thread::sleep (50);
    }
    return false;
}

void DummyJackServer::stop()
{
    if (server > 0)
    {
        // Asked to end, the server takes its entry out of JACK's list.
        kill (server, SIGTERM);
        int status = 0;
        bool ended = false;
        for (int waited = 0; waited < 10000 && ! (ended = waitpid (server, &status, WNOHANG) == server); waited += 20)
            juce::Thread::sleep (20);
        if (! ended)
        {
            kill (server, SIGKILL);
            waitpid (server, &status, 0);
        }
        server = -1;
    }
    if (serverName.isNotEmpty())
        removeLeftoversOf (serverName);
}

DummyJackServer::~DummyJackServer()
{
    stop();
    if (nameLock >= 0)
    {
        unsetenv ("JACK_DEFAULT_SERVER");
        unsetenv ("JACK_NO_START_SERVER");
        close (nameLock);
    }
}

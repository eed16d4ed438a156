#include "platform/FileKinds.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool isRegularFile (const juce::File& file)
{
    struct stat info;
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::File resolvedFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return {};
    char resolved[PATH_MAX];
    if (::realpath (path.toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::File (juce::String::fromUTF8 (resolved));
}

namespace
{
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};

// read(), again after a signal that cut it short.
ssize_t readSome (int fd, void* into, size_t size)
{
    for (;;)
    {
        const auto got = ::read (fd, into, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

FileRead readFrom (int fd, size_t largest, juce::MemoryBlock& bytes)
{
    struct stat info;
    if (::fstat (fd, &info) != 0)
        return FileRead::unreadable;
    if (! S_ISREG (info.st_mode))
        return FileRead::notRegular;
    if (info.st_size < 0 || (unsigned long long) info.st_size > (unsigned long long) largest)
        return FileRead::tooLarge;

    // Sized by what the file holds now; a file that grows meanwhile is read on up to the limit.
    bytes.setSize ((size_t) info.st_size, false);
    size_t filled = 0;
    for (;;)
    {
        // Once all it held is read, anything more has been added since.
        char more[4096];
        const bool room = filled < bytes.getSize();
        const auto got = room ? readSome (fd, static_cast<char*> (bytes.getData()) + filled, bytes.getSize() - filled)
                              : readSome (fd, more, sizeof (more));
        if (got < 0)
            return FileRead::unreadable;
        if (got == 0)
            break;
        if (! room)
        {
            if (filled + (size_t) got > largest)
                return FileRead::tooLarge;
            bytes.setSize (std::min (largest, std::max<size_t> (filled * 2, filled + 65536)), false);
            std::memcpy (static_cast<char*> (bytes.getData()) + filled, more, (size_t) got);
        }
        filled += (size_t) got;
    }
    bytes.setSize (filled, false);
    return FileRead::done;
}
} // namespace

FileRead readRegularFile (const juce::File& file, size_t largest, juce::MemoryBlock& bytes)
{
    bytes.reset();
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return FileRead::notThere;

    // Opened without waiting: a FIFO would otherwise hold the open until a writer came.
    Descriptor d;
    d.fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (d.fd < 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            return FileRead::notThere;
        // A socket cannot be opened at all; a FIFO or device open refused is the same case.
        if (errno == ENXIO || errno == ENODEV)
            return FileRead::notRegular;
        return FileRead::unreadable;
    }

    // A regular file reads the same with or without waiting; without is kept off.
    const int flags = ::fcntl (d.fd, F_GETFL);
    if (flags >= 0)
        ::fcntl (d.fd, F_SETFL, flags & ~O_NONBLOCK);

    const auto result = readFrom (d.fd, largest, bytes);
    if (result != FileRead::done)
        bytes.reset();
    return result;
}

#include "platform/WriterLock.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

WriterLock::WriterLock (const juce::File& file)
{
    descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor >= 0)
        while (::flock (descriptor, LOCK_EX) != 0 && errno == EINTR)
        {
        }
}

WriterLock::~WriterLock()
{
    if (descriptor >= 0)
        ::close (descriptor);   // lets the lock go
}

bool deleteUnlessBeingWritten (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // Deleted while the lock is held here, so no save can take the file meanwhile.
    const bool unused = ::flock (fd, LOCK_EX | LOCK_NB) == 0;
    const bool deleted = unused && ::unlink (file.getFullPathName().toRawUTF8()) == 0;
    ::close (fd);
    return deleted;
}

/*
 * Points descriptor 2 at /dev/null for the object's lifetime and keeps a duplicate of the old one
 * for the destructor to put back; a failed open or dup leaves standard error as it was.
 */
#include "platform/QuietStandardError.h"
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

QuietStandardError::QuietStandardError()
{
    std::fflush (stderr);
    const int nowhere = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0)
        return;
    savedDescriptor = ::dup (STDERR_FILENO);
    if (savedDescriptor >= 0)
        ::dup2 (nowhere, STDERR_FILENO);
    ::close (nowhere);
}

QuietStandardError::~QuietStandardError()
{
    if (savedDescriptor < 0)
        return;
    std::fflush (stderr);
    ::dup2 (savedDescriptor, STDERR_FILENO);
    ::close (savedDescriptor);
}

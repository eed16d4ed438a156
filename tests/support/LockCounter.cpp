#include "tests/support/LockCounter.h"
#include <dlfcn.h>
#include <pthread.h>

namespace
{
thread_local bool countingLocks = false;
thread_local std::size_t locksTaken = 0;
} // namespace

LockCounter::LockCounter() noexcept
    : startCount (locksTaken), wasCounting (countingLocks)
{
    countingLocks = true;
}

LockCounter::~LockCounter() noexcept { countingLocks = wasCounting; }

std::size_t LockCounter::count() const noexcept { return locksTaken - startCount; }

// Every blocking mutex lock of the program passes here on its way to the C library.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static const Lock realLock = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (countingLocks)
        ++locksTaken;
    return realLock (mutex);
}

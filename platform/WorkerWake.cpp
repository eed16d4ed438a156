/*
 * Linux system calls for threads that sleep on a shared 32-bit word, wake each other and set their
 * own scheduling. A waker has to change the word before it calls wakeSleepers, or a sleeper finds
 * the old value and goes back to sleep. The number a thread gets from currentThreadNumber is what
 * another thread hands to runJustBelowThread to take its place under it.
 */
#include "platform/WorkerWake.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

static_assert (sizeof (std::atomic<uint32_t>) == sizeof (uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
               "the futex word must be a plain 32-bit value");

namespace
{
// The futex works on the word's address; a lock-free 32-bit atomic is that word.
uint32_t* wordAddress (const std::atomic<uint32_t>& word) noexcept
{
    return reinterpret_cast<uint32_t*> (const_cast<std::atomic<uint32_t>*> (&word));
}
} // namespace

void sleepWhileEqual (const std::atomic<uint32_t>& word, uint32_t expected) noexcept
{
    // The kernel compares and falls asleep as one step, so a change made just before the call is
    // not slept through.
    syscall (SYS_futex, wordAddress (word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void wakeSleepers (const std::atomic<uint32_t>& word) noexcept
{
    syscall (SYS_futex, wordAddress (word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

int32_t currentThreadNumber() noexcept
{
    thread_local const auto number = (int32_t) syscall (SYS_gettid);
    return number;
}

bool runJustBelowThread (int32_t thread) noexcept
{
    const int policy = sched_getscheduler ((pid_t) thread);
    sched_param theirs {};
    if (policy < 0 || sched_getparam ((pid_t) thread, &theirs) != 0)
        return false;

    sched_param ours {};
    if (policy == SCHED_FIFO || policy == SCHED_RR)
    {
        // A thread at priority 10 gives 9 here. A round-robin thread also gets a first-in,
        // first-out helper.
        ours.sched_priority = std::max (sched_get_priority_min (SCHED_FIFO), theirs.sched_priority - 1);
        return pthread_setschedparam (pthread_self(), SCHED_FIFO, &ours) == 0;
    }
    // Normal scheduling accepts only priority 0, which `ours` still holds.
    return pthread_setschedparam (pthread_self(), SCHED_OTHER, &ours) == 0;
}

void nameCallingThread (const char* name) noexcept
{
    char shortened[16] {};
    // The last byte stays zero; the system refuses a longer name instead of cutting it.
    std::strncpy (shortened, name, sizeof shortened - 1);
    pthread_setname_np (pthread_self(), shortened);
}

int availableProcessors() noexcept
{
    cpu_set_t set;
    CPU_ZERO (&set);
    if (sched_getaffinity (0, sizeof set, &set) == 0)
        return std::max (1, CPU_COUNT (&set));
    return (int) std::max (1u, std::thread::hardware_concurrency());
}

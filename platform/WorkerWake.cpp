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
    syscall (SYS_futex, wordAddress (word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void wakeSleepers (const std::atomic<uint32_t>& word) noexcept
{
    syscall (SYS_futex, wordAddress (word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

bool raiseThreadToRealtime() noexcept
{
    // Below the audio device's own thread, which the sound system usually runs higher.
    const int lowest = sched_get_priority_min (SCHED_FIFO), highest = sched_get_priority_max (SCHED_FIFO);
    if (lowest < 0 || highest < lowest)
        return false;
    sched_param param {};
    param.sched_priority = std::max (lowest, std::min (highest, 70));
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
}

void nameCallingThread (const char* name) noexcept
{
    char shortened[16] {};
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

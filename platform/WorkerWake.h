#pragma once
#include <atomic>
#include <cstdint>

// What the sound engine's worker threads need of the system: sleeping on a word until
// another thread changes it and wakes them, real-time scheduling, the number of
// processors, the thread's name, and the processor's hint for a spinning wait.

// Sleeps while `word` still holds `expected`; returns at once when it differs, and may
// return early without cause (the caller checks again).
void sleepWhileEqual (const std::atomic<uint32_t>& word, uint32_t expected) noexcept;

// Wakes every thread sleeping on `word`. One system call that never blocks and takes no
// lock in this program, so the audio thread may use it.
void wakeSleepers (const std::atomic<uint32_t>& word) noexcept;

// The system's number of the calling thread, asked of the system once per thread (later
// calls read it back without a system call).
int32_t currentThreadNumber() noexcept;

// Gives the calling thread the scheduling just below that of the thread with that number:
// real-time one step lower when that thread runs real-time (the same lowest step when it
// runs at the lowest), the system's normal scheduling when it does not. So a helper never
// keeps the thread it helps, nor the sound system's threads above that one, off a
// processor. False when the system refuses (the thread then keeps what it had) or the
// thread is gone.
bool runJustBelowThread (int32_t thread) noexcept;

// Names the calling thread for the system's tools (at most 15 characters are kept).
void nameCallingThread (const char* name) noexcept;

// The processors this program may run on.
int availableProcessors() noexcept;

// Tells the processor that the calling thread is spinning on a value.
inline void spinPause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile ("yield");
#endif
}

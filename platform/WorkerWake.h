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

// Gives the calling thread real-time scheduling where the system allows it; false where
// it does not (the thread then keeps its normal priority).
bool raiseThreadToRealtime() noexcept;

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

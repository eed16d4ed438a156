#pragma once
#include <ctime>

// Seconds of processor time the calling thread has used. Unlike a wall clock it does not
// count the time the thread waited while other programs had the processor, so timing
// comparisons made with it hold on a busy machine (tests run many at once), and the sound
// load it measures is the block's own. A system call (about a microsecond; the kernel
// holds its own short lock on the thread's run queue meanwhile), never an allocation or a
// wait on another thread, so the audio thread reads it twice a block.
inline double threadCpuSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

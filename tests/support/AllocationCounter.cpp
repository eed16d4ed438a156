/*
 * Replaces the C allocation functions and operators new and delete with versions that keep records
 * and then call the C library underneath. New blocks pass through noteAllocation and then fresh or
 * held, and frees pass through release. The scope classes only set the state these functions read:
 * counting and filling belong to one thread, while the held-bytes totals are shared by all
 * threads.
 */
#include "tests/support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

extern "C"
{
// The C library's own entry points. Calling plain malloc or free from the replacements below would
// come straight back into them and recurse without end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
// Both start from constants, so no initialiser has to run when malloc first reads them on a new
// thread.
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

inline void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

// The bytes held, on all threads, while an AllocationPeak is open.
std::atomic<int> peaksOpen { 0 };
std::atomic<long long> heldBytes { 0 };
std::atomic<long long> mostHeldBytes { 0 };

inline void noteHeld (void* p, bool gained) noexcept
{
    if (p == nullptr || peaksOpen.load (std::memory_order_relaxed) == 0)
        return;
    // The usable size, not the requested one, because a free knows only the pointer. Gain and loss
    // of a block thus cancel exactly.
    const auto size = (long long) malloc_usable_size (p);
    // fetch_add returns the total before the change, so the change is added again to get the new
    // one.
    const auto now = heldBytes.fetch_add (gained ? size : -size, std::memory_order_relaxed) + (gained ? size : -size);
    auto most = mostHeldBytes.load (std::memory_order_relaxed);
    // A failed exchange reloads most, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    while (now > most && ! mostHeldBytes.compare_exchange_weak (most, now, std::memory_order_relaxed)) {}
}

inline void* held (void* p) noexcept
{
    noteHeld (p, true);
    return p;
}

// The byte an AllocationFill fills new blocks with on this thread, or -1.
thread_local int fillByte = -1;

// A new block (not one of calloc or realloc, whose contents are given), held and filled.
inline void* fresh (void* p) noexcept
{
    if (p != nullptr && fillByte >= 0)
        std::memset (p, fillByte, malloc_usable_size (p));
    return held (p);
}

void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    // Operator new must give a non-null pointer even for size 0, hence one byte.
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return fresh (p);
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::size_t alignment)
{
    noteAllocation();
    if (void* p = __libc_memalign (alignment, size == 0 ? 1 : size))
        return fresh (p);
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    noteHeld (p, false);
    __libc_free (p);
}
} // namespace

AllocationCounter::AllocationCounter() noexcept
    : startCount (allocations), wasCounting (counting)
{
    counting = true;
}

AllocationCounter::~AllocationCounter() noexcept { counting = wasCounting; }

// The thread's tally is never reset, so scopes nest: opened at 5 and 8, they read 5 and 2 when it
// reaches 10. Read it on the thread that opened the scope.
std::size_t AllocationCounter::count() const noexcept { return allocations - startCount; }

AllocationPeak::AllocationPeak() noexcept
{
    // Zeroed before peaksOpen rises, so a first peak starts from nothing. The totals are shared:
    // opening another peak restarts them for one already open.
    heldBytes.store (0);
    mostHeldBytes.store (0);
    peaksOpen.fetch_add (1);
}

AllocationPeak::~AllocationPeak() noexcept { peaksOpen.fetch_sub (1); }

// Freeing blocks older than the scope takes heldBytes below zero: free 100, allocate 60, and it
// stands at -40 while the highest stays 0.
std::size_t AllocationPeak::bytes() const noexcept { return (std::size_t) std::max (0LL, mostHeldBytes.load()); }

// Through unsigned char, a byte of 0xFF becomes 255. As a signed char it would be -1, which means
// no filling.
AllocationFill::AllocationFill (char byte) noexcept : wasFilling (fillByte) { fillByte = (unsigned char) byte; }

AllocationFill::~AllocationFill() noexcept { fillByte = wasFilling; }

bool AllocationFill::works()
{
    const AllocationFill fill ('x');
    void* block = std::malloc (8);
    // The volatile read makes the compiler really load the last of the eight bytes from the block.
    const bool filled = block != nullptr && static_cast<volatile unsigned char*> (block)[7] == 'x';
    std::free (block);
    return filled;
}

// Under the thread sanitizer, whose runtime owns the allocator (and calls malloc before
// anything here is ready), nothing is replaced and nothing is counted.
#if ! defined(__SANITIZE_THREAD__)
// The C allocator, so allocations made through malloc by JUCE, FFmpeg or the C++ library
// count too.
extern "C"
{
void* malloc (std::size_t size)
{
    noteAllocation();
    return fresh (__libc_malloc (size));
}
void* calloc (std::size_t n, std::size_t size)
{
    noteAllocation();
    return held (__libc_calloc (n, size));
}
void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    // Taken off before the call, since the old block may be gone afterwards and its size
    // unreadable.
    noteHeld (p, false);
    return held (__libc_realloc (p, size));
}
int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    *result = fresh (__libc_memalign (alignment, size == 0 ? 1 : size));
    return *result != nullptr ? 0 : 12; // ENOMEM
}
void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return fresh (__libc_memalign (alignment, size == 0 ? 1 : size));
}
void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return fresh (__libc_memalign (alignment, size == 0 ? 1 : size));
}
void free (void* p) { release (p); }
}

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return fresh (__libc_malloc (size == 0 ? 1 : size));
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return fresh (__libc_malloc (size == 0 ? 1 : size));
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, (std::size_t) a); }
// Every form of delete can share release, because __libc_free takes plain and aligned blocks alike
// and needs neither size nor alignment.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
#endif

#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

inline void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::size_t alignment)
{
    noteAllocation();
    if (void* p = __libc_memalign (alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

AllocationCounter::AllocationCounter() noexcept
    : startCount (allocations), wasCounting (counting)
{
    counting = true;
}

AllocationCounter::~AllocationCounter() noexcept { counting = wasCounting; }

std::size_t AllocationCounter::count() const noexcept { return allocations - startCount; }

// The C allocator, so allocations made through malloc by JUCE or the C++ library count too.
extern "C"
{
void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}
void* calloc (std::size_t n, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (n, size);
}
void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}
void free (void* p) { __libc_free (p); }
}

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, (std::size_t) a); }
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }

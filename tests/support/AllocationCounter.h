#pragma once
#include <cstddef>

// Counts heap allocations made on the calling thread while a scope is open, so a
// test can prove that code meant for the audio thread never allocates.
//
//     AllocationCounter counter;
//     engine.renderBlock (...);
//     EXPECT_EQ (counter.count(), 0u);
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter() noexcept;

    // Allocations (operator new in all its forms, malloc, calloc, realloc) seen so far.
    std::size_t count() const noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t startCount;
    bool wasCounting;
};

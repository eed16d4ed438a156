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

// Measures the most heap memory held at once, above what was held when it opened, by
// allocations and frees on any thread while it is open: what reading a file costs at its
// peak, FFmpeg's and the framework's allocations included.
//
//     AllocationPeak peak;
//     loadAudioData (file, error);
//     EXPECT_LT (peak.bytes(), 50u << 20);
class AllocationPeak
{
public:
    AllocationPeak() noexcept;
    ~AllocationPeak() noexcept;

    // The highest total of bytes held at once since the scope opened.
    std::size_t bytes() const noexcept;

    AllocationPeak (const AllocationPeak&) = delete;
    AllocationPeak& operator= (const AllocationPeak&) = delete;
};

// While open, every block the calling thread takes from the heap comes filled with one byte
// (all of it, beyond the size asked for too), so that a test can show a reader taking what
// lies past the end of the text it was given. Not under the thread sanitizer, where the
// allocator is not replaced: `works()` tells.
//
//     AllocationFill fill ('}');
//     EXPECT_TRUE (parseJsonUtf8 (text, size).isVoid());
class AllocationFill
{
public:
    explicit AllocationFill (char byte) noexcept;
    ~AllocationFill() noexcept;

    // Whether allocations here are filled.
    static bool works();

    AllocationFill (const AllocationFill&) = delete;
    AllocationFill& operator= (const AllocationFill&) = delete;

private:
    int wasFilling;
};

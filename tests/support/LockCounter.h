#pragma once
#include <cstddef>

// Counts the mutexes locked (waited for, not merely tried) on the calling thread while a
// scope is open, so a test can prove that audio-thread code never blocks on a lock:
// std::mutex, juce::CriticalSection and the C++ library's internal locks all end in
// pthread_mutex_lock.
//
//     LockCounter locks;
//     main.getNextAudioBlock (...);
//     EXPECT_EQ (locks.count(), 0u);
class LockCounter
{
public:
    LockCounter() noexcept;
    ~LockCounter() noexcept;

    std::size_t count() const noexcept;

    LockCounter (const LockCounter&) = delete;
    LockCounter& operator= (const LockCounter&) = delete;

private:
    std::size_t startCount;
    bool wasCounting;
};

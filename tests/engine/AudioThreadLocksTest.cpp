#include <gtest/gtest.h>
#include <mutex>
#include "engine/SharedSnapshot.h"
#include "tests/support/LockCounter.h"
#include <juce_core/juce_core.h>

// The counter sees the locks that wait; a spin lock that is only tried is no such lock.
TEST (AudioThreadLocks, TheCounterSeesWaitingLocksOnly)
{
    std::mutex mutex;
    juce::CriticalSection section;
    juce::SpinLock spin;
    LockCounter locks;
    {
        const std::lock_guard<std::mutex> a (mutex);
        const juce::ScopedLock b (section);
    }
    EXPECT_EQ (locks.count(), 2u);
    {
        const juce::SpinLock::ScopedTryLockType c (spin);
        EXPECT_TRUE (c.isLocked());
    }
    EXPECT_EQ (locks.count(), 2u);
}

// The audio thread's read of a published value waits on no lock, whatever the
// publishing thread is doing.
TEST (AudioThreadLocks, ReadingASnapshotTakesNoLock)
{
    SharedSnapshot<int> holder;
    holder.publish (std::make_shared<int> (5));
    LockCounter locks;
    int sum = 0;
    for (int i = 0; i < 100; ++i)
        sum += *holder.load();
    EXPECT_EQ (sum, 500);
    EXPECT_EQ (locks.count(), 0u);
}

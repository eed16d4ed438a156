#include "model/ParallelFor.h"
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <set>

// Every index is run exactly once, on as many threads as the work allows, and the call
// returns only when all of them are done; a small job stays on the calling thread.
TEST (ParallelFor, RunsEveryIndexOnceAndReturnsWhenAllAreDone)
{
    for (const size_t count : { (size_t) 0, (size_t) 1, (size_t) 7, (size_t) 1000 })
    {
        std::vector<std::atomic<int>> runs (count);
        std::mutex guard;
        std::set<std::thread::id> threads;
        parallelFor (count, 4, [&] (size_t i)
        {
            ++runs[i];
            const std::lock_guard<std::mutex> held (guard);
            threads.insert (std::this_thread::get_id());
        });
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ (runs[i].load(), 1) << count << " " << i;
        EXPECT_LE (threads.size(), (size_t) juce::jmax (1, (int) count / 4));
        if (count < 8)
            EXPECT_LE (threads.size(), 1u) << "fewer than two workers' worth runs on the caller";
        EXPECT_LE (threads.size(), 8u);
    }
}

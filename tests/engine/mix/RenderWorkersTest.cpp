// The render workers on their own: every task of a run runs exactly once, whatever the
// number of workers and while it changes between and during runs; a keyed task keeps to
// one thread from run to run while the number stays the same (key 0 the rendering
// thread's).
#include "engine/mix/RenderWorkers.h"
#include <gtest/gtest.h>
#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <thread>

namespace
{
// Thirty plain tasks, each busy for a moment, then eight keyed ones (keys 0 to 7).
struct CountingJob final : RenderWorkers::Job
{
    static constexpr int tasks = 38, firstKeyed = 30;
    std::array<std::atomic<int>, tasks> runs {};
    std::array<std::thread::id, tasks> ranOn {};

    void runTask (int index) noexcept override
    {
        runs[(size_t) index].fetch_add (1);
        ranOn[(size_t) index] = std::this_thread::get_id();
        if (index < firstKeyed)
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds (3);
            while (std::chrono::steady_clock::now() < until)
            {
            }
        }
    }

    int leafKey (int index) const noexcept override { return index >= firstKeyed ? index - firstKeyed : -1; }

    // True when every task ran once since the last call.
    bool eachRanOnce()
    {
        bool once = true;
        for (auto& r : runs)
            once = r.exchange (0) == 1 && once;
        return once;
    }
};
} // namespace

TEST (RenderWorkers, KeyedTasksKeepToOneThreadFromRunToRun)
{
    RenderWorkers workers;
    workers.start (3);
    CountingJob job;
    const auto renderingThread = std::this_thread::get_id();
    // Each keyed task's threads over all runs: its own, and the rendering thread when its
    // own came late. Handed out to whichever thread came first, it would run on all four.
    std::array<std::set<std::thread::id>, CountingJob::tasks> ranOn;
    for (int r = 0; r < 300; ++r)
    {
        workers.run (job, CountingJob::tasks);
        ASSERT_TRUE (job.eachRanOnce()) << "run " << r;
        for (int t = CountingJob::firstKeyed; t < CountingJob::tasks; ++t)
            ranOn[(size_t) t].insert (job.ranOn[(size_t) t]);
    }
    for (int t = CountingJob::firstKeyed; t < CountingJob::tasks; ++t)
    {
        auto& threads = ranOn[(size_t) t];
        threads.erase (renderingThread);
        EXPECT_LE (threads.size(), t == CountingJob::firstKeyed ? 0u : 1u) << "key " << t - CountingJob::firstKeyed;
    }
}

TEST (RenderWorkers, EveryTaskRunsOnceWhileWorkersComeAndGo)
{
    RenderWorkers workers;
    workers.start (RenderWorkers::maxWorkers);
    CountingJob job;
    std::atomic<bool> done { false };
    std::thread changer ([&] {
        std::minstd_rand random (3);
        while (! done.load())
        {
            workers.setActive ((int) (random() % (RenderWorkers::maxWorkers + 1)));
            std::this_thread::sleep_for (std::chrono::microseconds (random() % 200));
        }
    });
    for (int r = 0; r < 3000; ++r)
    {
        workers.run (job, r % 7 == 0 ? CountingJob::firstKeyed + 3 : CountingJob::tasks);
        for (int t = r % 7 == 0 ? CountingJob::firstKeyed + 3 : CountingJob::tasks; t < CountingJob::tasks; ++t)
            job.runs[(size_t) t] = 1; // not in this run
        ASSERT_TRUE (job.eachRanOnce()) << "run " << r;
    }
    done = true;
    changer.join();
}

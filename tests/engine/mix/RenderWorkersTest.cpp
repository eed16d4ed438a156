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
#include <map>
#include <mutex>
#include <pthread.h>
#include <sched.h>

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

namespace
{
// Each worker's scheduling as it starts taking part in a run.
struct SchedulingSeen final : RenderWorkers::Observer
{
    std::mutex lock;
    std::map<std::thread::id, std::pair<int, int>> byThread;   // policy and priority

    void runStarted() noexcept override
    {
        sched_param param {};
        int policy = 0;
        pthread_getschedparam (pthread_self(), &policy, &param);
        const std::lock_guard<std::mutex> held (lock);
        byThread[std::this_thread::get_id()] = { policy, param.sched_priority };
    }
    void runEnded() noexcept override {}

    // True once every one of `workers` threads was seen at that policy and priority.
    bool allAt (size_t workers, int policy, int priority)
    {
        const std::lock_guard<std::mutex> held (lock);
        if (byThread.size() < workers)
            return false;
        for (const auto& [thread, seen] : byThread)
            if (seen != std::make_pair (policy, priority))
                return false;
        return true;
    }
};
} // namespace

// The workers run just below the thread that renders: one real-time step under a real-time
// audio thread (they ran at 70 above JACK's client thread at 5 and its server at 10, and kept
// both off processors while they spun), and at the normal scheduling under a normal thread
// (an export's), following it when the rendering thread changes.
TEST (RenderWorkers, WorkersRunJustBelowTheRenderingThread)
{
    SchedulingSeen seen;   // outlives the workers, which end before it goes
    RenderWorkers workers;
    workers.setObserver (&seen);
    workers.start (3);
    CountingJob job;

    const auto renderUntil = [&] (int policy, int priority)
    {
        for (int r = 0; r < 20000 && ! seen.allAt (3, policy, priority); ++r)
        {
            workers.run (job, CountingJob::tasks);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        return seen.allAt (3, policy, priority);
    };

    bool realTime = false, followed = false;
    std::thread audio ([&]
    {
        sched_param param {};
        param.sched_priority = 30;
        realTime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
        if (realTime)
            followed = renderUntil (SCHED_FIFO, 29);
    });
    audio.join();
    if (! realTime)
        GTEST_SKIP() << "the system gives this test no real-time scheduling";
    EXPECT_TRUE (followed) << "one step below the real-time rendering thread";
    EXPECT_TRUE (renderUntil (SCHED_OTHER, 0)) << "normal below a normal rendering thread";
}

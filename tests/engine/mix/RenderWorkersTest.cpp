// The render workers on their own: every task of a run runs exactly once, whatever the
// number of workers and while it changes between and during runs; a keyed task keeps to
// one thread from run to run while the number stays the same.
#include "engine/mix/RenderWorkers.h"
#include <gtest/gtest.h>
#include <array>
#include <atomic>
#include <chrono>
#include <random>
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
    constexpr int runs = 300;
    int kept = 0;
    std::array<std::thread::id, CountingJob::tasks> last {};
    for (int r = 0; r < runs; ++r)
    {
        workers.run (job, CountingJob::tasks);
        ASSERT_TRUE (job.eachRanOnce()) << "run " << r;
        for (int t = CountingJob::firstKeyed; t < CountingJob::tasks; ++t)
        {
            kept += r > 0 && job.ranOn[(size_t) t] == last[(size_t) t] ? 1 : 0;
            last[(size_t) t] = job.ranOn[(size_t) t];
        }
    }
    // Handed out to whichever thread came first, a task would stay on its thread about one
    // run in four; a worker that is late to wake may lose one now and then.
    const int chances = (runs - 1) * (CountingJob::tasks - CountingJob::firstKeyed);
    EXPECT_GT (kept, chances * 3 / 4);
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

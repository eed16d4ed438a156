#include "engine/mix/RenderWorkers.h"
#include "platform/WorkerWake.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <chrono>

namespace
{
constexpr uint64_t taskMask = 0xffff;

inline uint32_t runOf (uint64_t word) noexcept { return (uint32_t) (word >> 32); }
inline int countOf (uint64_t word) noexcept { return (int) ((word >> 16) & taskMask); }
inline int nextOf (uint64_t word) noexcept { return (int) (word & taskMask); }

// How long a worker keeps looking for the next run before it goes to sleep: at least
// long enough to catch the bus stage that follows the layer stage within a block, and
// twice the longest of the last gaps between runs when that is longer (an export's
// blocks follow one another closely), up to a limit that keeps a live block's long
// pause a sleep.
constexpr auto shortestSpin = std::chrono::microseconds (60);
constexpr auto longestSpin = std::chrono::microseconds (1500);
} // namespace

int RenderWorkers::defaultWorkerCount() noexcept
{
    return std::clamp (availableProcessors() - 1, 0, maxWorkers);
}

RenderWorkers::~RenderWorkers() { stop(); }

void RenderWorkers::stop()
{
    stopping.store (true);
    wakeWord.fetch_add (1);
    activeWord.fetch_add (1);
    wakeSleepers (wakeWord);
    wakeSleepers (activeWord);
    for (auto& t : threads)
        t.join();
    threads.clear();
    stopping.store (false);
}

void RenderWorkers::start (int count)
{
    stop();
    count = std::clamp (count, 0, maxWorkers);
    active.store (count);
    threads.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
        threads.emplace_back ([this, i] { workerLoop (i); });
}

void RenderWorkers::setActive (int count) noexcept
{
    active.store (std::clamp (count, 0, (int) threads.size()));
    activeWord.fetch_add (1);
    wakeSleepers (activeWord);
}

void RenderWorkers::help (uint32_t number) noexcept // any pool thread
{
    uint64_t word = claim.load (std::memory_order_acquire);
    for (;;)
    {
        if (runOf (word) != number || nextOf (word) >= countOf (word))
            return;
        if (! claim.compare_exchange_weak (word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;

        // The run cannot end (and its job cannot change) before this task is counted done.
        job.load (std::memory_order_acquire)->runTask (nextOf (word));
        remaining.fetch_sub (1, std::memory_order_acq_rel);
        word = claim.load (std::memory_order_acquire);
    }
}

void RenderWorkers::run (Job& j, int count) noexcept // rendering thread
{
    count = std::clamp (count, 0, maxTasks);
    if (count == 0)
        return;

    const uint32_t number = ++runNumber;
    if (threads.empty() || active.load (std::memory_order_relaxed) == 0)
    {
        for (int i = 0; i < count; ++i)
            j.runTask (i);
        return;
    }

    job.store (&j, std::memory_order_relaxed);
    remaining.store (count, std::memory_order_relaxed);
    // Sequentially consistent, so a worker that counts itself asleep after this store sees it.
    claim.store (((uint64_t) number << 32) | ((uint64_t) count << 16));

    // Workers that went to sleep need the wake; those still spinning see the new run.
    wakeWord.fetch_add (1);
    if (sleepers.load() > 0)
        wakeSleepers (wakeWord);

    help (number);
    while (remaining.load (std::memory_order_acquire) > 0)
        spinPause();
}

void RenderWorkers::workerLoop (int index) noexcept // pool thread
{
    // The same arithmetic as the rendering thread, whose render turns denormals off, so
    // that a block sounds the same whichever thread renders a part of it.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (true);
    raiseThreadToRealtime();

    uint32_t lastRun = runOf (claim.load());
    using Clock = std::chrono::steady_clock;
    Clock::duration spinFor = shortestSpin;
    Clock::duration gaps[4] {}; // the last gaps between a run's end and the next run
    int gapIndex = 0;
    Clock::time_point ended = Clock::now();
    while (! stopping.load())
    {
        if (index >= active.load())
        {
            const uint32_t seen = activeWord.load();
            if (index >= active.load() && ! stopping.load())
                sleepWhileEqual (activeWord, seen);
            continue;
        }

        const uint32_t number = runOf (claim.load (std::memory_order_acquire));
        if (number != lastRun)
        {
            lastRun = number;
            gaps[gapIndex] = Clock::now() - ended;
            gapIndex = (gapIndex + 1) % 4;
            const auto longest = *std::max_element (std::begin (gaps), std::end (gaps));
            spinFor = longest * 2 > longestSpin ? Clock::duration (shortestSpin) : std::max<Clock::duration> (shortestSpin, longest * 2);
            if (observer != nullptr)
                observer->runStarted();
            help (number);
            if (observer != nullptr)
                observer->runEnded();
            ended = Clock::now();
            continue;
        }

        // Spin a moment for the next run, then sleep until woken.
        const auto until = Clock::now() + spinFor;
        bool moved = false;
        while (! moved && Clock::now() < until)
            for (int i = 0; i < 64 && ! moved; ++i)
            {
                spinPause();
                moved = runOf (claim.load (std::memory_order_relaxed)) != lastRun || stopping.load (std::memory_order_relaxed);
            }
        if (moved)
            continue;

        const uint32_t seen = wakeWord.load();
        sleepers.fetch_add (1);
        if (runOf (claim.load()) == lastRun && ! stopping.load() && index < active.load())
            sleepWhileEqual (wakeWord, seen);
        sleepers.fetch_sub (1);
    }
}

#include "engine/mix/RenderWorkers.h"
#include "platform/WorkerWake.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <chrono>
#include <cstdio>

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

bool RenderWorkers::takeLeaf (uint32_t number, int leaf) noexcept // any pool thread
{
    // Only a task still untaken in this very run: a thread leaving an older run fails here.
    uint64_t untaken = (uint64_t) number << 1;
    if (! leafState[leaf].compare_exchange_strong (untaken, untaken | 1, std::memory_order_acq_rel))
        return false;
    // The run cannot end (and its job cannot change) before this task is counted done.
    job.load (std::memory_order_acquire)->runTask (leafIndex[leaf].load (std::memory_order_relaxed));
    remaining.fetch_sub (1, std::memory_order_acq_rel);
    return true;
}

bool RenderWorkers::takeOwnLeaf (uint32_t number, int thread, int before) noexcept // any pool thread
{
    const int leaves = leafCount.load (std::memory_order_relaxed);
    for (int leaf = 0; leaf < leaves; ++leaf)
        if (leafHome[leaf].load (std::memory_order_relaxed) == thread && leafIndex[leaf].load (std::memory_order_relaxed) < before
            && takeLeaf (number, leaf))
            return true;
    return false;
}

int RenderWorkers::untakenLeaves (uint32_t number) const noexcept // rendering thread
{
    int untaken = 0;
    for (int leaf = 0; leaf < leafCount.load (std::memory_order_relaxed); ++leaf)
        untaken += leafState[leaf].load (std::memory_order_acquire) == (uint64_t) number << 1 ? 1 : 0;
    return untaken;
}

void RenderWorkers::help (uint32_t number, int thread) noexcept // any pool thread
{
    for (;;)
    {
        uint64_t word = claim.load (std::memory_order_acquire);
        if (runOf (word) != number)
            return;
        // A keyed task of this thread's that another thread passed by comes first.
        if (takeOwnLeaf (number, thread, nextOf (word)))
            continue;
        if (nextOf (word) >= countOf (word))
            break;
        // Read before the claim: once a task is claimed, the run may end (when the task is
        // another thread's) and the next run set new keyed tasks.
        const uint64_t keyed = leafTasks.load (std::memory_order_relaxed);
        if (! claim.compare_exchange_weak (word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;

        const int index = nextOf (word);
        if (index < 64 && (keyed >> index & 1) != 0)
        {
            // Keyed: run here only if it belongs here; its own thread takes it otherwise.
            for (int leaf = 0; leaf < leafCount.load (std::memory_order_relaxed); ++leaf)
                if (leafIndex[leaf].load (std::memory_order_relaxed) == index && leafHome[leaf].load (std::memory_order_relaxed) == thread)
                    takeLeaf (number, leaf);
            continue;
        }

        // The run cannot end (and its job cannot change) before this task is counted done.
        job.load (std::memory_order_acquire)->runTask (index);
        remaining.fetch_sub (1, std::memory_order_acq_rel);
    }
    while (takeOwnLeaf (number, thread, maxTasks))
    {
    }
}

void RenderWorkers::run (Job& j, int count, bool helped) noexcept // rendering thread
{
    count = std::clamp (count, 0, maxTasks);
    if (count == 0)
        return;

    const int workers = active.load (std::memory_order_relaxed);
    rendererThread.store (currentThreadNumber(), std::memory_order_relaxed);
    if (threads.empty() || workers == 0 || ! helped)
    {
        for (int i = 0; i < count; ++i)
            j.runTask (i);
        return;
    }
    const uint32_t number = ++runNumber;

    // The keyed tasks: key 0 for the rendering thread, the others shared out over the
    // workers in turn.
    int leaves = 0;
    uint64_t keyed = 0;
    for (int i = 0; i < std::min (count, 64) && leaves < maxLeaves; ++i)
        if (const int key = j.leafKey (i); key >= 0)
        {
            leafIndex[leaves].store (i, std::memory_order_relaxed);
            leafHome[leaves].store (key == 0 ? 0 : 1 + (key - 1) % workers, std::memory_order_relaxed);
            leafState[leaves].store ((uint64_t) number << 1, std::memory_order_relaxed);
            keyed |= uint64_t (1) << i;
            ++leaves;
        }
    leafCount.store (leaves, std::memory_order_relaxed);
    leafTasks.store (keyed, std::memory_order_relaxed);

    job.store (&j, std::memory_order_relaxed);
    remaining.store (count, std::memory_order_relaxed);
    // Sequentially consistent, so a worker that counts itself asleep after this store sees
    // it (and every store above comes before it).
    claim.store (((uint64_t) number << 32) | ((uint64_t) count << 16));

    // Workers that went to sleep need the wake; those still spinning see the new run.
    wakeWord.fetch_add (1);
    if (sleepers.load() > 0)
        wakeSleepers (wakeWord);

    help (number, 0);
    while (remaining.load (std::memory_order_acquire) > 0)
    {
        // When all that is left are keyed tasks whose threads have not come for them (a
        // worker that stopped taking part, or has not woken yet), they are taken here.
        const int left = remaining.load (std::memory_order_acquire);
        if (left <= leaves && left <= untakenLeaves (number))
        {
            // Every other task is done, so the order has nothing else left to hand out:
            // end it first, so that no thread can still claim a task of this run.
            uint64_t word = claim.load (std::memory_order_acquire);
            while (nextOf (word) < countOf (word)
                   && ! claim.compare_exchange_weak (word, (word & ~taskMask) | (uint64_t) countOf (word), std::memory_order_acq_rel,
                                                     std::memory_order_acquire))
            {
            }
            for (int leaf = 0; leaf < leaves; ++leaf)
                takeLeaf (number, leaf);
        }
        spinPause();
    }
}

void RenderWorkers::workerLoop (int index) noexcept // pool thread
{
    // The same arithmetic as the rendering thread, whose render turns denormals off, so
    // that a block sounds the same whichever thread renders a part of it.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (true);
    char name[16];
    std::snprintf (name, sizeof name, "Sorvelin sound%d", index + 1);
    nameCallingThread (name);

    uint32_t lastRun = runOf (claim.load());
    int32_t below = 0;   // the rendering thread whose priority this one runs just below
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
            // Just below whichever thread renders (the audio device's, an export's), so a
            // worker never keeps it, nor the sound system's own threads, off a processor.
            if (const auto renderer = rendererThread.load (std::memory_order_relaxed); renderer != below)
            {
                below = renderer;
                runJustBelowThread (renderer);
            }
            gaps[gapIndex] = Clock::now() - ended;
            gapIndex = (gapIndex + 1) % 4;
            const auto longest = *std::max_element (std::begin (gaps), std::end (gaps));
            spinFor = longest * 2 > longestSpin ? Clock::duration (shortestSpin) : std::max<Clock::duration> (shortestSpin, longest * 2);
            if (observer != nullptr)
                observer->runStarted();
            help (number, index + 1);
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

#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// A small pool of threads that help the rendering thread with the independent parts of
// a block (the layers, then the buses). The rendering thread hands out task numbers
// through one atomic word, takes tasks itself, and spins on a counter until the last one
// is done; it never allocates, takes a lock or waits on the system. Workers spin a
// moment after a run in case the next run follows at once, then sleep until the
// rendering thread wakes them with a call that never blocks. Each worker runs just below
// the priority of the thread that renders (real-time one step lower under a real-time
// audio thread, normal under a normal one), read when that thread changes.
//
// Threads are made by `start` (when the engine is prepared); `setActive` changes how
// many of them take part at any time, also while blocks are rendered.
class RenderWorkers
{
public:
    // Work handed out by number; a task may wait (spinning) only for tasks of lower
    // numbers, which are always taken first, so a run can never stall.
    //
    // A task that no other task waits for may name a key that stays the same from run to
    // run (a bus's chain, say). Such a task always goes to the same thread while the
    // number of workers taking part stays the same, so the state it works on (a
    // reverb's or a tape's buffers) stays in that core's cache instead of moving from
    // core to core: key 0 to the rendering thread, keys 1, 2 and on to the workers in
    // turn. The rendering thread takes a worker's task over only when the worker has
    // not come to take it and nothing else is left.
    struct Job
    {
        virtual ~Job() = default;
        virtual void runTask (int index) noexcept = 0; // any pool thread or the rendering thread
        virtual int leafKey (int /*index*/) const noexcept { return -1; } // rendering thread, at the start of a run
    };

    // Told on each worker thread when it starts and ends taking part in a run (tests
    // use it to count allocations and locks on the workers).
    struct Observer
    {
        virtual ~Observer() = default;
        virtual void runStarted() noexcept = 0;
        virtual void runEnded() noexcept = 0;
    };

    static constexpr int maxWorkers = 8;
    static constexpr int maxTasks = 0xffff;
    static constexpr int maxLeaves = 16; // keyed tasks a run, among its first 64

    // The machine's processors less the rendering thread's own, at most maxWorkers.
    static int defaultWorkerCount() noexcept;

    RenderWorkers() = default;
    ~RenderWorkers();

    // Makes `count` worker threads (0 to maxWorkers), all taking part, after stopping
    // the ones there were. Never while a run is going on.
    void start (int count);

    // How many of the started workers take part in the next runs (clamped). Any thread.
    void setActive (int count) noexcept;

    int threadCount() const noexcept { return (int) threads.size(); }
    int activeCount() const noexcept { return active.load (std::memory_order_relaxed); }

    // Runs tasks 0 to count - 1 of the job on the calling thread and the active workers,
    // and returns when every one is done. A run whose work is small (`helped` false) goes
    // on the calling thread alone, in order, and leaves the workers asleep; the next run
    // that wants help wakes them. Rendering thread only.
    void run (Job& job, int count, bool helped = true) noexcept;

    // Only for tests; set before `start`.
    void setObserver (Observer* o) noexcept { observer = o; }

    RenderWorkers (const RenderWorkers&) = delete;
    RenderWorkers& operator= (const RenderWorkers&) = delete;

private:
    // The run's number in the high 32 bits, its task count in the next 16, the next task
    // to hand out in the low 16: a thread that claims a task with a compare-exchange can
    // only ever take one of the run it saw.
    std::atomic<uint64_t> claim { 0 };
    std::atomic<Job*> job { nullptr };
    std::atomic<int> remaining { 0 };
    uint32_t runNumber = 0;

    // The run's keyed tasks: each one's number, the thread it belongs to (0 the
    // rendering thread, 1 + i worker i), and its state: the run's number shifted up
    // one, plus 1 once a thread has taken it. Atomic, since a worker still leaving the
    // last run may read them while the next run sets them.
    std::atomic<int> leafCount { 0 };
    std::atomic<uint64_t> leafTasks { 0 }; // bit i: task i is keyed
    std::atomic<int> leafIndex[maxLeaves] {};
    std::atomic<int> leafHome[maxLeaves] {};
    std::atomic<uint64_t> leafState[maxLeaves] {};

    std::atomic<uint32_t> wakeWord { 0 };     // raised for every run; workers sleep on it
    std::atomic<int> sleepers { 0 };
    std::atomic<uint32_t> activeWord { 0 };   // raised when the active count changes
    std::atomic<int> active { 0 };
    std::atomic<bool> stopping { false };
    std::atomic<int32_t> rendererThread { 0 }; // the system's number of the thread that ran the last run
    Observer* observer = nullptr;
    std::vector<std::thread> threads;

    void workerLoop (int index) noexcept;
    // Takes and runs tasks of run `number` until none is left; `thread` is 0 for the
    // rendering thread, 1 + i for worker i.
    void help (uint32_t number, int thread) noexcept;
    // Runs one keyed task of run `number` that belongs to `thread` and lies before
    // `before` in the order, if one is left untaken.
    bool takeOwnLeaf (uint32_t number, int thread, int before) noexcept;
    bool takeLeaf (uint32_t number, int leaf) noexcept;
    int untakenLeaves (uint32_t number) const noexcept;
    void stop();
};

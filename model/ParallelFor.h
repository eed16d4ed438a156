#pragma once
#include <juce_core/juce_core.h>
#include <cstddef>
#include <thread>
#include <vector>

// Runs body (i) for every i from 0 to count - 1 on several cores at once, for work that
// splits into independent pieces (writing the layers of a project, band-limiting the
// frames of a wavetable). Worker w takes the indices w, w + workers, w + 2 workers ...;
// the calling thread is worker 0, and the call returns once every worker is done. There
// are at most 8 workers and at most one per core, and each gets at least `perWorker`
// indices, so small jobs run on the calling thread alone. Message thread (or any thread
// that may start threads).
template <typename Body>
void parallelFor (size_t count, size_t perWorker, Body&& body)
{
    const size_t cores = juce::jmax ((size_t) 1, (size_t) std::thread::hardware_concurrency());
    const size_t workers = juce::jlimit ((size_t) 1, (size_t) 8, juce::jmin (cores, count / juce::jmax ((size_t) 1, perWorker)));

    const auto runEvery = [&] (size_t first)
    {
        for (size_t i = first; i < count; i += workers)
            body (i);
    };

    std::vector<std::thread> threads;
    threads.reserve (workers - 1);
    for (size_t w = 1; w < workers; ++w)
        threads.emplace_back (runEvery, w);
    runEvery (0);
    for (auto& t : threads)
        t.join();
}

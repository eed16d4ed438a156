#pragma once
#include <benchmark/benchmark.h>

// Reports a benchmark's cost as a share of real time: "rt%" is the percentage of one
// core that processing audio of the given length per iteration takes when it plays live.
inline void reportRealTimeShare (benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["rt%"] = benchmark::Counter (audioSecondsPerIteration * (double) state.iterations() / 100.0,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#include "bench/RealTime.h"
#include "model/WaveSet.h"
#include "model/WaveShapes.h"

// Band-limiting one frame into its eleven levels: opening a project of 16 layers with
// 32 frames each does this 512 times on the message thread.
static void bandLimitOneFrame (benchmark::State& state)
{
    auto frame = makeSawFrame();
    frame[7] = 0.25f; // every harmonic present: nothing is skipped as negligible
    for (auto _ : state)
    {
        auto set = bandLimitFrame (frame);
        benchmark::DoNotOptimize (set);
    }
}
BENCHMARK (bandLimitOneFrame)->Unit (benchmark::kMicrosecond)->MinTime (0.1);

// The level choice each voice makes per block: 16 voices on 16 layers.
static void mipLevelFor256Voices (benchmark::State& state)
{
    double hz = 27.5;
    for (auto _ : state)
    {
        int sum = 0;
        for (int v = 0; v < 256; ++v)
            sum += waveMipLevel (hz * (1.0 + v * 0.01), 48000.0);
        benchmark::DoNotOptimize (sum);
    }
    reportRealTimeShare (state, 256.0 / 48000.0); // once per block of 256 samples
}
BENCHMARK (mipLevelFor256Voices)->MinTime (0.1);

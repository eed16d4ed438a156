// Cost of what the probe does with a 10-second recording at 48000 Hz: the pitch at the
// chosen time, the median estimate and a wavetable of 24 frames. Target under 200 ms.
#include "bench/FormulaRecording.h"
#include "bench/RealTime.h"
#include "engine/analysis/Capture.h"

#include <cmath>

namespace
{
MonoRecording tenSecondPluck()
{
    return formulaRecording (10.0, [] (double t)
                             {
                                 double s = 0.0;
                                 for (int n = 1; n <= 10; ++n)
                                     s += std::exp (-(0.5 + 0.4 * n) * t) * std::sin (2.0 * M_PI * n * 146.83 * std::sqrt (1 + 0.0004 * n * n) * t) / n;
                                 return 0.4 * s;
                             });
}

void BM_ProbeAnalysisTenSeconds (benchmark::State& state)
{
    static const auto recording = tenSecondPluck();
    for (auto _ : state)
    {
        const auto atCursor = estimatePitchAt (recording, 4800);
        benchmark::DoNotOptimize (estimatePitchMedian (recording, 4800));
        benchmark::DoNotOptimize (captureWavetableFrames (recording, 4800, atCursor, 24));
    }
    reportRealTimeShare (state, 10.0);
}
} // namespace

BENCHMARK (BM_ProbeAnalysisTenSeconds)->Unit (benchmark::kMillisecond)->MinTime (0.1);

// Cost of analysing the pitch of a 10-second recording at 48000 Hz: a YIN estimate every
// 50 ms over all of it, and the median estimate the Capture page and the probe take.
// The target for the whole recording is under 200 ms.
#include "bench/RealTime.h"
#include "engine/analysis/PitchDetection.h"

#include <cmath>

namespace
{
MonoRecording tenSecondNote()
{
    MonoRecording r;
    r.sampleRate = 48000.0;
    r.samples.setSize (1, 480000);
    for (int i = 0; i < r.samples.getNumSamples(); ++i)
    {
        const double t = i / r.sampleRate;
        const double hz = 196.0 * std::pow (2.0, 0.2 / 12.0 * std::sin (2.0 * M_PI * 5.5 * t));
        double s = 0.0;
        for (int n = 1; n <= 8; ++n)
            s += std::sin (2.0 * M_PI * n * hz * t) / n;
        r.samples.setSample (0, i, (float) (0.3 * s * std::exp (-0.2 * t)));
    }
    return r;
}

void BM_PitchTrackTenSeconds (benchmark::State& state)
{
    static const auto recording = tenSecondNote();
    for (auto _ : state)
        for (int p = 0; p < recording.samples.getNumSamples(); p += 2400)
            benchmark::DoNotOptimize (estimatePitchYin (recording, p, 40.0, 2500.0));
    reportRealTimeShare (state, 10.0);
}

void BM_PitchMedian (benchmark::State& state)
{
    static const auto recording = tenSecondNote();
    for (auto _ : state)
        benchmark::DoNotOptimize (estimatePitchMedian (recording, 48000));
    reportRealTimeShare (state, 1.0);
}
} // namespace

BENCHMARK (BM_PitchTrackTenSeconds)->Unit (benchmark::kMillisecond)->MinTime (0.1);
BENCHMARK (BM_PitchMedian)->Unit (benchmark::kMillisecond)->MinTime (0.1);

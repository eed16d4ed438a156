// Cost of analysing the pitch of a 10-second recording at 48000 Hz: a YIN estimate every
// 50 ms over all of it, the pitch at the cursor (the Capture page's and the probe's mark)
// at the same points, and the median estimate the Capture page and the probe take. The
// target for the whole recording is under 200 ms. Also the pitch at a bell's strike, where
// the period found is a subharmonic and the note is followed until it steadies.
#include "bench/FormulaRecording.h"
#include "bench/RealTime.h"

#include <cmath>

namespace
{
MonoRecording tenSecondNote()
{
    return formulaRecording (10.0, [] (double t)
                             {
                                 const double hz = 196.0 * std::pow (2.0, 0.2 / 12.0 * std::sin (2.0 * M_PI * 5.5 * t));
                                 double s = 0.0;
                                 for (int n = 1; n <= 8; ++n)
                                     s += std::sin (2.0 * M_PI * n * hz * t) / n;
                                 return 0.3 * s * std::exp (-0.2 * t);
                             });
}

void BM_PitchTrackTenSeconds (benchmark::State& state)
{
    static const auto recording = tenSecondNote();
    for (auto _ : state)
        for (int p = 0; p < recording.samples.getNumSamples(); p += 2400)
            benchmark::DoNotOptimize (estimatePitchYin (recording, p, 40.0, 2500.0));
    reportRealTimeShare (state, 10.0);
}

void BM_PitchAtCursorTenSeconds (benchmark::State& state)
{
    static const auto recording = tenSecondNote();
    for (auto _ : state)
        for (int p = 0; p < recording.samples.getNumSamples(); p += 2400)
            benchmark::DoNotOptimize (estimatePitchAt (recording, p));
    reportRealTimeShare (state, 10.0);
}

// Two seconds of a frequency-modulated bell (440 Hz under a modulator of 616 Hz): at the
// strike its partials repeat together only at 88 Hz.
MonoRecording struckBell()
{
    return formulaRecording (2.0, [] (double t)
                             {
                                 const double index = 3.0 * std::exp (-2.5 * t);
                                 return 0.8 * std::sin (2.0 * M_PI * 440.0 * t + index * std::sin (2.0 * M_PI * 616.0 * t)) * std::exp (-1.8 * t);
                             });
}

void BM_PitchAtABellsStrike (benchmark::State& state)
{
    static const auto recording = struckBell();
    for (auto _ : state)
        benchmark::DoNotOptimize (estimatePitchAt (recording, 0));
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
BENCHMARK (BM_PitchAtCursorTenSeconds)->Unit (benchmark::kMillisecond)->MinTime (0.1);
BENCHMARK (BM_PitchAtABellsStrike)->Unit (benchmark::kMillisecond)->MinTime (0.1);
BENCHMARK (BM_PitchMedian)->Unit (benchmark::kMillisecond)->MinTime (0.1);

// Cost of stretching a 30-second stereo clip at 48000 Hz to a new tempo. A clip must be
// ready soon after the tempo changes: the target is under 5 % of real time (20x faster).
#include "bench/RealTime.h"
#include "engine/analysis/TimeStretch.h"

#include <cmath>

namespace
{
juce::AudioBuffer<float> thirtySecondClip()
{
    constexpr int sr = 48000;
    juce::AudioBuffer<float> clip (2, 30 * sr);
    juce::Random random (5);
    for (int i = 0; i < clip.getNumSamples(); ++i)
    {
        const double t = (double) i / sr;
        // A bass line and a chord with a little noise: material the search must follow.
        const double bass = 0.4 * std::sin (2.0 * M_PI * (55.0 * (1 + (int) (t * 2) % 3)) * t);
        const double chord = 0.1 * (std::sin (2.0 * M_PI * 261.63 * t) + std::sin (2.0 * M_PI * 329.63 * t));
        const float noise = 0.02f * (random.nextFloat() - 0.5f);
        clip.setSample (0, i, (float) (bass + chord) + noise);
        clip.setSample (1, i, (float) (bass - chord) - noise);
    }
    return clip;
}

void BM_TimeStretchClip (benchmark::State& state)
{
    static const auto clip = thirtySecondClip();
    const double ratio = (double) state.range (0) / 100.0;
    for (auto _ : state)
        benchmark::DoNotOptimize (timeStretch (clip, 48000.0, ratio, {}));
    reportRealTimeShare (state, 30.0);
}
} // namespace

BENCHMARK (BM_TimeStretchClip)->Arg (80)->Arg (125)->Unit (benchmark::kMillisecond)->Iterations (3);

// The step grid's paint at its heaviest: a 1400 x 600 grid of 256 steps, every cell of the
// 13 drum rows lit (3,328 notes), and a melodic pattern of three octaves half lit.
#include <benchmark/benchmark.h>
#include "editors/StepGrid.h"
#include "tests/editors/EditorRig.h"

namespace
{
void stepGridPaint (benchmark::State& state)
{
    const bool drums = state.range (0) != 0;
    FakeHost fake;
    fake.drums = drums;
    fake.playing = true;
    fake.playhead = 17.3;
    Pattern p;
    p.id = 1;
    p.length = 64.0;
    juce::Random random (5);
    const int kit[] = { 49, 51, 46, 42, 39, 38, 37, 50, 47, 43, 36, 56, 54 };
    for (int s = 0; s < 256; ++s)
        for (int r = 0; r < (drums ? 13 : 36); ++r)
            if (drums || random.nextBool())
                p.notes.push_back ({ drums ? kit[r] : 48 + r, s * 0.25, 0.25, random.nextBool() ? 1.0f : 0.8f, false });
    fake.song.patterns.push_back (p);
    fake.host.openPatternId = 1;
    StepGrid grid (&fake.host);
    grid.isDrumTrack = [&] (int) { return drums; };
    grid.setSize (1400, 600);
    juce::Image image (juce::Image::ARGB, 1400, 600, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        grid.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (700, 300));
    }
    state.counters["notes"] = (double) p.notes.size();
}
BENCHMARK (stepGridPaint)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);
} // namespace

// The automation lanes' paint: a 1400 x 200 strip under a piano roll, its lane holding
// 10,000 points over 2,500 beats, seen close up (36 px a beat) and zoomed right out, for a
// gliding setting and an on/off one drawn as steps.
#include <benchmark/benchmark.h>
#include "editors/AutomationView.h"
#include "tests/editors/EditorRig.h"

namespace
{
void automationViewPaint (benchmark::State& state)
{
    const bool stepped = state.range (0) != 0;
    FakeHost fake;
    fake.song.bars = 640;
    fake.playhead = 1200.0;
    juce::Random random (3);
    AutomationLane lane { stepped ? "dist_on" : "cutoff", {} };
    for (int i = 0; i < 10000; ++i)
        lane.points.push_back ({ i * 0.25, stepped ? (float) random.nextInt (2) : 20.0f + random.nextFloat() * 19980.0f });
    fake.song.lanes[0].push_back (lane);

    juce::Component parent;
    PianoRoll roll (&fake.host);
    AutomationView lanes (&fake.host);
    parent.setSize (1400, 800);
    parent.addAndMakeVisible (roll);
    parent.addAndMakeVisible (lanes);
    roll.setBounds (0, 0, 1400, 600);
    lanes.setBounds (0, 600, 1400, 200);
    roll.pixelsPerBeat = (double) state.range (1) / 10.0;
    roll.viewStart = 1000.0;
    lanes.timeline = [&] { return static_cast<TimelineView*> (&roll); };
    lanes.refreshLanes();

    juce::Image image (juce::Image::ARGB, 1400, 200, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        lanes.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (700, 100));
    }
}
BENCHMARK (automationViewPaint)->Args ({ 0, 360 })->Args ({ 0, 15 })->Args ({ 1, 360 })->Args ({ 1, 15 })
    ->Unit (benchmark::kMillisecond);
} // namespace

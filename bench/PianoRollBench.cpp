// The editors' heavy paints: a full 1400 x 600 piano roll over a track of 10,000 notes
// (with and without 15 other tracks of 10,000 notes showing as ghosts, close up and
// zoomed right out, scrolling or still), one step of a drag over such a track with its
// repaint, and the timeline's ruler and grid on their own.
#include <benchmark/benchmark.h>
#include "tests/editors/EditorRig.h"

namespace
{
void fillTrack (std::vector<Note>& notes, int seed)
{
    juce::Random random (seed);
    notes.clear();
    notes.reserve (10000);
    for (int i = 0; i < 10000; ++i)
    {
        Note n;
        n.pitch = 36 + random.nextInt (48);
        n.start = i * 0.25 + random.nextDouble() * 0.05;   // four notes a beat, 2500 beats
        n.length = 0.1 + random.nextDouble() * 0.9;
        n.velocity = random.nextFloat();
        n.slide = i % 40 == 0;
        notes.push_back (n);
    }
}

struct BigRoll
{
    FakeHost fake;
    PianoRoll roll { &fake.host };
    juce::Image image { juce::Image::ARGB, 1400, 600, true };

    BigRoll (bool ghosts, double pixelsPerBeat)
    {
        fake.song.bars = 640;
        fake.song.scaleType = 1;
        for (int t = 0; t < (ghosts ? Song::numTracks : 1); ++t)
            fillTrack (fake.song.notes[(size_t) t].edit(), t + 1);
        if (! ghosts)
            fake.host.trackOrder = [] { return std::vector<int> { 0 }; };
        roll.setSize (1400, 600);
        roll.pixelsPerBeat = pixelsPerBeat;
        roll.viewStart = 1000.0;
        roll.topPitch = 90;
        for (int i = 0; i < 10000; i += 7)
            roll.selection.insert ({ 0, i });
    }

    void paint()
    {
        juce::Graphics g (image);
        roll.paintEntireComponent (g, true);
    }
};

// Arguments: ghost tracks (0 or 1), pixels per beat times 10, and whether the view moves
// a little every time (1), so the kept layer of ghost notes is drawn again on each paint.
void pianoRollPaint (benchmark::State& state)
{
    BigRoll big (state.range (0) != 0, (double) state.range (1) / 10.0);
    const bool moving = state.range (2) != 0;
    bool odd = false;
    for (auto _ : state)
    {
        if (moving)
            big.roll.viewStart = (odd = ! odd) ? 1000.0 : 1000.01;
        big.paint();
        benchmark::DoNotOptimize (big.image.getPixelAt (700, 300));
    }
}
BENCHMARK (pianoRollPaint)
    ->Args ({ 0, 360, 1 })->Args ({ 1, 360, 1 })->Args ({ 1, 360, 0 })
    ->Args ({ 0, 15, 1 })->Args ({ 1, 15, 1 })->Args ({ 1, 15, 0 })
    ->Unit (benchmark::kMillisecond);

// One mouse step of moving a selected note on the 10,000-note track, then the repaint.
void pianoRollDragStep (benchmark::State& state)
{
    BigRoll big (true, 36.0);
    MouseDriver mouse (big.roll);
    auto& notes = big.fake.song.notes[0];
    notes[4100] = notes[4000];
    notes[4100].start = 1010.0;
    notes[4100].pitch = 70;
    notes[4100].length = 1.0;
    big.roll.selection = { { 0, 4100 } };
    const auto from = big.roll.pointAt (70, 1010.2);
    mouse.press (from);
    float dx = 0.0f;
    for (auto _ : state)
    {
        dx = dx > 200.0f ? 0.0f : dx + 9.0f;
        mouse.drag ({ from.x + dx, from.y });
        big.paint();
        benchmark::DoNotOptimize (big.image.getPixelAt (700, 300));
    }
    mouse.release (from);
}
BENCHMARK (pianoRollDragStep)->Unit (benchmark::kMillisecond);

// The ruler and the grid over a full view: 999 bars zoomed right out, and close up.
void timelineRulerAndGrid (benchmark::State& state)
{
    FakeHost fake;
    fake.song.bars = 999;
    PianoRoll roll (&fake.host);
    roll.setSize (1400, 600);
    roll.pixelsPerBeat = (double) state.range (0) / 10.0;
    juce::Image image (juce::Image::ARGB, 1400, 600, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        roll.paintGrid (g, roll.contentArea());
        roll.paintRuler (g);
        roll.paintPlayhead (g);
        benchmark::DoNotOptimize (image.getPixelAt (700, 10));
    }
}
BENCHMARK (timelineRulerAndGrid)->Arg (15)->Arg (360)->Arg (4000)->Unit (benchmark::kMicrosecond);
} // namespace

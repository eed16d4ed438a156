// The cost of painting the wave editor, which repaints on every step of a drawing stroke.
#include <benchmark/benchmark.h>
#include "editors/WaveEditor.h"
#include "model/WaveShapes.h"

namespace
{
void BM_WaveEditorPaint (benchmark::State& state)
{
    WaveEditor editor;
    editor.setSize (900, 260);
    editor.setFrame (makeSawFrame());
    editor.setPointMode (state.range (0) != 0);
    juce::Image image (juce::Image::ARGB, 900, 260, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
    }
}
} // namespace

BENCHMARK (BM_WaveEditorPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond)->MinTime (0.1);

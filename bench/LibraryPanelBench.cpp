// Cost of painting the library panel: the whole panel with its visible tiles, as the window
// repaints it while the panel is shown, over the built-in voices and 300 of the user's.
#include <benchmark/benchmark.h>
#include "panels/LibraryPanel.h"
#include "tests/support/ScopedHome.h"

namespace
{
void fillUserVoices (int count)
{
    std::vector<LibraryVoice> builtIn;
    readVoiceFile (libraryFolder(), true, builtIn);
    for (int i = 0; i < count && ! builtIn.empty(); ++i)
    {
        const auto& source = builtIn[(size_t) i % builtIn.size()].file;
        const auto target = userLibraryFolder().getChildFile ("Mine " + juce::String (i % 6))
                                .getChildFile (source.getFileNameWithoutExtension() + " " + juce::String (i) + ".voice");
        target.getParentDirectory().createDirectory();
        source.copyFileTo (target);
    }
}
} // namespace

void BM_PaintLibraryPanel (benchmark::State& state)
{
    ScopedHome home;
    fillUserVoices (300);
    LibraryPanel panel;
    panel.setSize ((int) state.range (0), (int) state.range (1));
    panel.selectLibraryVoice ("Warm Pad");
    panel.isHeard = [] (const LibraryVoice& v) { return v.name == "Warm Pad"; };
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
    }
    state.counters["tiles"] = (double) panel.getShown().size();
}
BENCHMARK (BM_PaintLibraryPanel)->Args ({ 1400, 900 })->Args ({ 2560, 1440 })->Unit (benchmark::kMillisecond);

// The side panels' heavy paints with the software renderer, the tape view's animation as
// a share of the message thread, and listing a large sound folder.
#include <benchmark/benchmark.h>
#include <cmath>
#include "engine/spool/Spool.h"
#include "model/EffectParamKeys.h"
#include "panels/DrumKitEditor.h"
#include "panels/SoundLibrary.h"
#include "panels/SoundsPanel.h"
#include "panels/SpoolPanel.h"
#include "panels/TapeView.h"
#include "tests/support/SpoolRecording.h"
#include "tests/support/TestSoundFiles.h"
#include "platform/ThreadCpuClock.h"

namespace
{
void paintInto (juce::Component& c, juce::Image& image)
{
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
}

// A tape-loop Spool that has recorded a few seconds of a pulsing tone, so every stretch
// of the tape carries a level mark and the dropouts show.
struct RunningSpool
{
    Spool spool;
    EffectParams params;
    RunningSpool()
    {
        params.spoolOn = 1;
        params.spoolMode = 1;
        params.spoolDamage = 0.6f;
        recordPulsingTone (spool, 4.3, 0.6f);
    }
    void bind (TapeView& view)
    {
        view.getSpool = [this] { return &spool; };
        view.getParam = [this] (const juce::String& key) { return getEffectParam (params, key); };
        view.isHeld = [] { return false; };
    }
};

// The tape picture at the size the Spool panel gives it in a 1400-wide window, running.
void tapeViewPaint (benchmark::State& state)
{
    RunningSpool running;
    TapeView view;
    running.bind (view);
    view.setSize (440, 240);
    juce::Image image (juce::Image::RGB, 440, 240, true);   // as the window's picture
    double cpu = 0.0;
    for (auto _ : state)
    {
        const double start = threadCpuSeconds();
        view.tick();   // the timer's step: the rollers' turn and the repaint request
        paintInto (view, image);
        cpu += threadCpuSeconds() - start;
    }
    // At one frame per 33 ms tick, the message thread's share spent on the animation.
    state.counters["msg%"] = cpu / (double) state.iterations() * (1000.0 / 33.0) * 100.0;
}
BENCHMARK (tapeViewPaint)->Unit (benchmark::kMicrosecond);

// The whole Spool panel with its knobs and the running tape, as when it is opened.
void spoolPanelPaint (benchmark::State& state)
{
    RunningSpool running;
    SpoolPanel panel;
    panel.getParam = [&] (const juce::String& key) { return getEffectParam (running.params, key); };
    panel.getEffectParams = [&]() -> EffectParams& { return running.params; };
    panel.getSpool = [&] { return &running.spool; };
    panel.setSize (1100, 300);
    panel.refreshFromParams();
    juce::Image image (juce::Image::ARGB, 1100, 300, true);
    for (auto _ : state)
        paintInto (panel, image);
}
BENCHMARK (spoolPanelPaint)->Unit (benchmark::kMillisecond);

// The drum kit editor with its visible rows of five bar sliders.
void drumKitEditorPaint (benchmark::State& state)
{
    DrumKitEditor editor;
    editor.setSize (560, 640);
    std::array<DrumEdit, 128> edits {};
    edits[38].pitch = 2.0f;
    editor.setKitAndEdits (1, edits);
    juce::Image image (juce::Image::ARGB, 560, 640, true);
    for (auto _ : state)
        paintInto (editor, image);
}
BENCHMARK (drumKitEditorPaint)->Unit (benchmark::kMillisecond);

// A folder of 2,000 short WAV files in 20 categories, made once.
const juce::File& largeSoundFolder()
{
    static testsound::ScratchFolder scratch;
    static const bool made = [] {
        const auto channels = testsound::sines ({ 440.0 }, 22050.0, 2205);
        for (int i = 0; i < 2000; ++i)
        {
            const auto f = scratch.file ("Category " + juce::String (i % 20) + "/Sound " + juce::String (i) + ".wav");
            f.getParentDirectory().createDirectory();
            testsound::writeSound (f, channels, 22050.0, 16);
        }
        return true;
    }();
    juce::ignoreUnused (made);
    return scratch.get();
}

// Listing and sorting 2,000 sound files with their lengths (the target is under 1 s).
void soundFolderScan (benchmark::State& state)
{
    const auto& folder = largeSoundFolder();
    size_t found = 0;
    for (auto _ : state)
    {
        auto sounds = scanSoundFolder (folder, true);
        sortSounds (sounds);
        found = sounds.size();
    }
    state.counters["files"] = (double) found;
}
BENCHMARK (soundFolderScan)->Unit (benchmark::kMillisecond)->MinTime (2.0);

// The sounds panel drawn with a full list of 2,000 sounds; each row's picture was read at
// its first drawing, before the timing.
void soundsPanelPaint (benchmark::State& state)
{
    SoundsPanel panel (juce::File(), largeSoundFolder());
    panel.setSize (320, 800);
    juce::Image image (juce::Image::ARGB, 320, 800, true);
    paintInto (panel, image);
    for (auto _ : state)
        paintInto (panel, image);
}
BENCHMARK (soundsPanelPaint)->Unit (benchmark::kMillisecond);
} // namespace

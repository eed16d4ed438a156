// The mixer with sixteen tracks: its whole paint, and one meter tick (reading every
// level and repainting only the meters that changed).
#include <benchmark/benchmark.h>
#include "engine/SoundEngine.h"
#include "model/KeyFrequencyTable.h"
#include "panels/MixerPanel.h"

namespace
{
// The members are declared in the order they depend on each other: the engine is built from the
// key table and the panel from the engine, so another order would pass on an object not yet
// constructed.
struct FullMixer
{
    KeyFrequencyTable keys;
    SoundEngine engine { keys };
    MixerPanel panel { engine };
    FullMixer()
    {
        // A negative return ends the loop, so the mixer fills up however many layers the engine
        // starts with.
        while (engine.addLayer() >= 0) {}
        for (int slot : engine.layerOrder())
            engine.layer (slot).name = "Track " + juce::String (slot + 1);
        panel.setSize (2138, 500);
        panel.rebuild();
    }
};

void mixerPanelPaint (benchmark::State& state)
{
    FullMixer mixer;
    juce::Image image (juce::Image::ARGB, 2138, 500, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        mixer.panel.paintEntireComponent (g, true);
    }
}
BENCHMARK (mixerPanelPaint)->Unit (benchmark::kMillisecond);

void mixerMeterTick (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("no display");
        return;
    }
    FullMixer mixer;
    // JUCE drops the repaint requests of a component that has no window, so the panel must be on
    // the desktop and visible.
    mixer.panel.addToDesktop (0);
    mixer.panel.setVisible (true);
    juce::Image image (juce::Image::ARGB, 28, 500, true);
    int tick = 0;
    for (auto _ : state)
    {
        // Runs 0.02, 0.04 up to 0.98, then 0 at tick 50, so the level differs from the previous
        // round's.
        const float level = (float) (++tick % 50) / 50.0f;
        for (int slot : mixer.engine.layerOrder())
        {
            mixer.engine.layer (slot).peak = level;
            mixer.engine.layer (slot).rms = level * 0.5f;
        }
        mixer.panel.updateMeters();
        // What the tick leaves to paint: the meters alone.
        for (auto& strip : mixer.panel.getStrips())
        {
            // No message loop runs here to carry out repaints, so each meter is drawn by hand into
            // the one shared image.
            juce::Graphics g (image);
            strip->meter.paintEntireComponent (g, true);
        }
    }
    mixer.panel.removeFromDesktop();
}
BENCHMARK (mixerMeterTick)->Unit (benchmark::kMicrosecond);
} // namespace

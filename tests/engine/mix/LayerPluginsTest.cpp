#include "engine/export/ExportRender.h"
#include "engine/mix/LayerRender.h"
#include "engine/SoundEngine.h"
#include "model/LayerParamKeys.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/SoundMeasure.h"
#include "tests/support/TestPluginHost.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
juce::MidiBuffer noteOn (int velocity)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) velocity), 0);
    return midi;
}

float level (const juce::AudioBuffer<float>& out) { return out.getSample (0, out.getNumSamples() - 1); }
} // namespace

// A layer's VST3 instrument plays in place of the built-in synthesiser, one of its effect
// plugins after its chain, and every layer's instrument hears its own notes.
TEST (LayerPlugins, PluginInstrumentAndEffectPlayInTheLayer)
{
    testplugins::ScopedHost scoped;
    EngineFixture f;
    const int second = f.engine->addLayer();
    for (int slot : { 0, second })
    {
        setLayerParam (f.engine->layer (slot), "volume", 1.0);
        setLayerParam (f.engine->layer (slot), "pan", slot == 0 ? -1.0 : 1.0);
        testplugins::install (f.engine->layer (slot).instrument, scoped.make (testplugins::dcSynth));
    }
    testplugins::install (f.engine->layer (second).effectSlots[2], scoped.make (testplugins::halfGain));

    const auto out = f.render (256, noteOn (40));   // quiet enough to stay below the soft clip
    const float fullLeft = level (out);                       // layer 0, panned left
    const float halfRight = out.getSample (1, 255);           // the other layer, panned right, through Half Gain
    EXPECT_NEAR (fullLeft, 40.0f / 127.0f * std::sqrt (2.0f), 1.0e-4f);
    EXPECT_NEAR (halfRight / fullLeft, 0.5f, 1.0e-4f);
    EXPECT_EQ (f.engine->layer (0).synth.countActiveVoices(), 0);   // the synthesiser stayed quiet
}

// Duplicating a layer copies its plugins as separate instances with the same settings:
// changing one afterwards leaves the other as it was.
TEST (LayerPlugins, DuplicatedLayersGetIndependentCopies)
{
    testplugins::ScopedHost scoped;
    EngineFixture f;
    auto& source = f.engine->layer (0);
    testplugins::install (source.effectSlots[1], scoped.make (testplugins::halfGain));
    auto* gain = source.effectSlots[1].getInstance()->getParameters()[0];
    gain->setValue (0.25f);

    const int copy = f.engine->duplicateLayer (0);
    ASSERT_GE (copy, 0);
    auto& copied = f.engine->layer (copy).effectSlots[1];
    ASSERT_FALSE (copied.isEmpty());
    EXPECT_NE (copied.getInstance(), source.effectSlots[1].getInstance());
    EXPECT_FLOAT_EQ (copied.getInstance()->getParameters()[0]->getValue(), 0.25f);
    gain->setValue (0.75f);
    EXPECT_FLOAT_EQ (copied.getInstance()->getParameters()[0]->getValue(), 0.25f);
    EXPECT_TRUE (f.engine->layer (copy).instrument.isEmpty());
}

// The engine's prepare gives its slots and the instances made later its rate and block;
// clearing the engine's sound between export files resets every plugin.
TEST (LayerPlugins, PrepareReachesTheSlotsAndExportsResetThePlugins)
{
    EngineFixture f (44100.0, 512);
    EXPECT_EQ (PluginHost::getSampleRate(), 44100.0);
    EXPECT_EQ (PluginHost::getBlockSize(), 512);
    auto plugin = std::make_unique<TestPlugin> (2, 2, 1.0f);
    auto& effect = *plugin;
    testplugins::install (f.engine->busPlugins[7][3], std::move (plugin));
    EXPECT_EQ (f.engine->busPlugins[7][3].scratch.getNumSamples(), 512);
    f.engine->prepareEngine (48000.0, 1024);
    EXPECT_EQ (f.engine->busPlugins[7][3].scratch.getNumSamples(), 1024);
    EXPECT_EQ (effect.getSampleRate(), 48000.0);

    auto& instrument = f.giveInstrument (0, 0.5f);
    clearEngineSound (*f.engine);
    EXPECT_EQ (effect.resets, 1);
    EXPECT_EQ (instrument.resets, 1);
}

// Plugins go in and out of a layer while another thread renders it: the sound goes on, each
// block either through the plugin or past it, and the rendering thread never waits.
TEST (LayerPlugins, InstallingWhileRenderingKeepsTheSoundGoing)
{
    EngineFixture f;
    f.giveInstrument (0, 0.25f);
    setLayerParam (f.engine->layer (0), "volume", 1.0);
    auto& slot = f.engine->layer (0).effectSlots[0];

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, wrong { 0 };
    std::thread renderer ([&]
    {
        juce::AudioBuffer<float> out (2, 256);
        const juce::MidiBuffer none;
        while (! stop.load())
        {
            out.clear();
            f.engine->renderMix (out, 0, 256, none, -1, nullptr, nullptr);
            const float v = out.getSample (0, 200);
            const float plain = 0.25f * std::sqrt (2.0f) * std::cos (juce::MathConstants<float>::pi / 4.0f);
            if (std::abs (v - plain) > 1.0e-4f && std::abs (v - 0.5f * plain) > 1.0e-4f)
                ++wrong;
            ++blocks;
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        testplugins::install (slot, std::make_unique<TestPlugin> (2, 2, 0.5f));
        std::unique_ptr<juce::AudioPluginInstance> none;
        PluginHost::installPluginInstance (slot, none);
    }
    while (blocks.load() < 50)
        std::this_thread::yield();
    stop = true;
    renderer.join();
    EXPECT_EQ (wrong.load(), 0);
}

#pragma once
#include "engine/SoundEngine.h"
#include "model/EffectParamKeys.h"
#include "model/KeyFrequencyTable.h"
#include "tests/plugins/TestPlugin.h"
#include "tests/support/TestPluginHost.h"
#include <memory>

// An engine with quiet buses (every send and group effect off) for measuring the mix,
// and a way to give a layer a test instrument of a known level.
struct EngineFixture
{
    KeyFrequencyTable keys;
    std::unique_ptr<SoundEngine> engine = std::make_unique<SoundEngine> (keys);

    EngineFixture (double rate = 48000.0, int block = 256)
    {
        engine->prepareEngine (rate, block);
        const EffectParams defaults;
        for (auto& s : engine->sends)
            copyEffectParams (defaults, s);
    }

    TestPlugin& giveInstrument (int slot, float level, bool alwaysOn = true)
    {
        auto plugin = std::make_unique<TestPlugin> (0, 2, level);
        plugin->alwaysOn = alwaysOn;
        auto& ref = *plugin;
        testplugins::install (engine->layer (slot).instrument, std::move (plugin));
        return ref;
    }

    int addLayerWithInstrument (float level, bool alwaysOn = true)
    {
        const int slot = engine->addLayer();
        giveInstrument (slot, level, alwaysOn);
        return slot;
    }

    juce::AudioBuffer<float> render (int n, const juce::MidiBuffer& live = {}, int keysTarget = -1,
                                     const juce::MidiBuffer* tracks = nullptr, int channels = 2)
    {
        juce::AudioBuffer<float> out (channels, n);
        out.clear();
        engine->renderMix (out, 0, n, live, keysTarget, tracks, nullptr);
        return out;
    }
};

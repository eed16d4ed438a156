#include "engine/mix/LayerRender.h"
#include "engine/SoundEngine.h"
#include "model/LayerParamKeys.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/SoundMeasure.h"
#include <gtest/gtest.h>

namespace
{
juce::MidiBuffer notes (std::initializer_list<std::array<int, 3>> messages, int at = 5)
{
    juce::MidiBuffer m;
    for (const auto& msg : messages)
    {
        const juce::uint8 bytes[3] = { (juce::uint8) msg[0], (juce::uint8) msg[1], (juce::uint8) msg[2] };
        m.addEvent (bytes, 3, at++);
    }
    return m;
}
} // namespace

// With "Keys play" on slot 3, the live keyboard reaches only slot 3, while each track's
// MIDI reaches its own layer; events are moved to their chunk.
TEST (Layer, LiveKeysGoToTheTargetLayerAndTracksToTheirOwn)
{
    EngineFixture f;
    TestPlugin* instruments[4];
    instruments[0] = &f.giveInstrument (0, 0.1f, false);
    for (int i = 1; i < 4; ++i)
        instruments[i] = &f.giveInstrument (f.engine->addLayer(), 0.1f, false);

    std::array<juce::MidiBuffer, 16> tracks;
    tracks[1] = notes ({ { 0x90, 50, 90 } }, 300);   // in the second chunk of 256
    f.render (512, notes ({ { 0x90, 60, 100 } }), 3, tracks.data());

    EXPECT_EQ (instruments[0]->received, 0);
    EXPECT_EQ (instruments[2]->received, 0);
    ASSERT_EQ (instruments[3]->received, 1);
    EXPECT_EQ (instruments[3]->messages[0].data1, 60);
    ASSERT_EQ (instruments[1]->received, 1);
    EXPECT_EQ (instruments[1]->messages[0].data1, 50);
    EXPECT_EQ (instruments[1]->blocks, 2);
}

// Note-ons outside the key or velocity range are dropped; note-offs and slides (whose
// third byte is a glide time) pass.
TEST (Layer, KeyAndVelocityRangesFilterNoteOnsOnly)
{
    EngineFixture f;
    auto& instrument = f.giveInstrument (0, 0.1f, false);
    auto& l = f.engine->layer (0);
    setLayerParam (l, "keylow", 60);
    setLayerParam (l, "keyhigh", 72);
    setLayerParam (l, "vellow", 64);
    f.render (256, notes ({ { 0x90, 59, 100 }, { 0x80, 59, 0 }, { 0x90, 73, 100 }, { 0x90, 65, 40 },
                           { 0x9e, 65, 40 }, { 0x90, 66, 64 }, { 0x90, 67, 0 }, { 0xb0, 1, 20 } }));

    std::vector<std::array<int, 3>> got;
    for (int i = 0; i < instrument.received; ++i)
        got.push_back ({ instrument.messages[i].status, instrument.messages[i].data1, instrument.messages[i].data2 });
    const std::vector<std::array<int, 3>> expected = {
        { 0x80, 59, 0 }, { 0x9e, 65, 40 }, { 0x90, 66, 64 }, { 0x90, 67, 0 }, { 0xb0, 1, 20 }
    };
    EXPECT_EQ (got, expected);
}

// The input gain scales the layer's sound before its chain; a bypassed instrument
// leaves the layer silent instead of falling back to the synthesiser.
TEST (Layer, InputGainAndBypassedInstrument)
{
    EngineFixture f;
    f.giveInstrument (0, 0.1f);
    setLayerParam (f.engine->layer (0), "gainin", 2.0);
    EXPECT_NEAR (f.render (256).getSample (0, 9), 0.1f * 2.0f * 0.8f, 1e-6);

    f.engine->layer (0).instrument.bypassed = true;
    EXPECT_EQ (sound::peak (f.render (256).getReadPointer (0), 256), 0.0f);
}

// Resetting a layer takes away its plugin, solo and sample, gives it one sine frame and
// its slot name, and its sounding voices stop at the next block.
TEST (Layer, ResetLayerGivesANewLayersSoundAndSilencesItsVoices)
{
    EngineFixture f;
    const int slot = f.engine->addLayer();
    auto& l = f.engine->layer (slot);
    f.render (256, {});
    f.render (256, notes ({ { 0x90, 69, 100 } }));
    EXPECT_GT (l.synth.countActiveVoices(), 0);

    f.giveInstrument (slot, 0.5f);
    l.soloed = true;
    l.name = "Lead";
    l.sample.publish (std::make_shared<SampleData>());
    setLayerParam (l, "release", 4.0);
    resetLayer (*f.engine, slot);

    EXPECT_TRUE (l.instrument.isEmpty());
    EXPECT_FALSE (l.soloed.load());
    EXPECT_EQ (l.sample.load(), nullptr);
    EXPECT_EQ (waveFrameCount (l.frames), 1);
    EXPECT_EQ (l.name, "Layer 2");
    EXPECT_FLOAT_EQ ((float) getLayerParam (l, "release"), 0.2f);
    f.render (256);
    EXPECT_EQ (l.synth.countActiveVoices(), 0);
}

// Layers with a sidechain run after those without: a sidechained layer hears a layer
// that has no sidechain of its own after that layer's chain, but a layer that is itself
// sidechained and comes later in slot order before its chain.
TEST (Layer, SidechainedLayersRunInASecondPass)
{
    auto duckedLevel = [] (bool sourceSidechained)
    {
        EngineFixture f;
        for (int i = 0; i < 5; ++i)
            f.engine->addLayer();
        f.giveInstrument (1, 0.05f);
        f.giveInstrument (5, 0.005f);   // far below the threshold until its chain lifts it 30 dB
        auto& listener = f.engine->layer (1);
        auto& source = f.engine->layer (5);
        setLayerParam (listener, "comp_on", 1);
        setLayerParam (listener, "comp_sidechain", 6);
        setLayerParam (listener, "comp_ratio", 20);
        setLayerParam (listener, "comp_attack", 0.1);
        setLayerParam (source, "limit_on", 1);
        setLayerParam (source, "limit_gain", 30);
        setLayerParam (source, "limit_ceiling", 0);
        setLayerParam (source, "comp_sidechain", sourceSidechained ? 2 : 0);
        source.muted = true;
        for (int b = 0; b < 30; ++b)
            f.render (256);
        return listener.peak.load();
    };
    EXPECT_NEAR (duckedLevel (true), 0.1f, 1e-3);    // heard the quiet input (right channel: 2 x 0.05)
    EXPECT_LT (duckedLevel (false), 0.06f);         // heard the source lifted by its chain
}

// The sound input goes to the chosen layer only, before its chain and fader.
TEST (Layer, SoundInputReachesItsLayer)
{
    EngineFixture f;
    f.engine->addLayer();
    setLayerParam (f.engine->layer (0), "output", 1);
    f.engine->groupLevels[0] = 0.0f;
    std::vector<float> left (512, 0.25f), right (512, -0.5f);
    f.engine->soundInLeft = left.data();
    f.engine->soundInRight = right.data();
    f.engine->soundInLayer = 1;
    const auto out = f.render (512);
    EXPECT_NEAR (out.getSample (0, 300), 0.25f * 0.8f, 1e-6);
    EXPECT_NEAR (out.getSample (1, 300), -0.5f * 0.8f, 1e-6);
    EXPECT_NEAR (f.engine->layer (1).peak.load(), 0.5f, 1e-6);
}

// The built-in synthesiser plays only when the instrument slot is found empty under its
// lock: while the slot is busy (a plugin being swapped in) the layer is silent, and
// neither the synthesiser nor the plugin sounds.
TEST (Layer, ABusyInstrumentSlotSilencesTheLayerForTheBlock)
{
    EngineFixture f;
    const auto chord = notes ({ { 0x90, 60, 100 } });
    EXPECT_GT (f.render (256, chord).getMagnitude (0, 0, 256), 0.001f) << "an empty slot: the synthesiser plays";

    auto& instrument = f.giveInstrument (0, 0.1f);
    {
        const juce::SpinLock::ScopedLockType busy (f.engine->layer (0).instrument.lock);
        EXPECT_EQ (f.render (256, chord).getMagnitude (0, 0, 256), 0.0f);
    }
    EXPECT_EQ (instrument.blocks, 0);
    EXPECT_NEAR (f.render (256).getMagnitude (0, 0, 256), 0.1f * 0.8f, 1e-4f) << "the instrument, once free";
}

/*
 * Checks how the engine keeps its layers, sends, groups and shared controls, reading its members
 * directly and rendering no audio. A layer is known by its slot number, which stays the same while
 * a separate play order is edited; adding and duplicating return the slot, and the other layer
 * calls take it. Every test builds its own key table and engine, so no state passes from one to
 * the next.
 */
#include "engine/SoundEngine.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "tests/engine/EngineTestSupport.h"
#include <gtest/gtest.h>

TEST (SoundEngine, FreshEngineHasOneLayerAndIsPreparedForDefaultRate)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    EXPECT_EQ (engine.layerOrder(), std::vector<int> { 0 });
    EXPECT_EQ (engine.layer (0).name, "Layer 1");
    EXPECT_EQ (engine.getBlockSize(), 4096);
    EXPECT_EQ (engine.getSampleRate(), 48000.0);
    EXPECT_EQ (engine.groupNames[2], "Group 3");
    EXPECT_EQ (engine.sendLevels[1].load(), 1.0f);

    // Each send carries its own one effect.
    EXPECT_EQ (getEffectParam (engine.sends[0], "reverb_on"), 1.0);
    EXPECT_NEAR (getEffectParam (engine.sends[0], "reverb_size"), 0.7, 1e-6);
    EXPECT_NEAR (getEffectParam (engine.sends[1], "delay_time"), 0.375, 1e-6);
    EXPECT_EQ (getEffectParam (engine.sends[2], "mod_on"), 1.0);
    EXPECT_EQ (getEffectParam (engine.sends[3], "spool_on"), 1.0);
    EXPECT_EQ (getEffectParam (engine.sends[3], "reverb_on"), 0.0);

    // A block of 10 samples is raised to 64 instead of being taken as given.
    engine.prepareEngine (44100.0, 10);
    EXPECT_EQ (engine.getBlockSize(), 64);
}

TEST (SoundEngine, LayersAreAddedDuplicatedMovedAndRemovedInPlayOrder)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    EXPECT_EQ (engine.addLayer(), 1);
    EXPECT_EQ (engine.addLayer(), 2);
    // Removing slot 1 does not renumber slot 2, so the order then skips a number.
    engine.removeLayer (1);
    EXPECT_EQ (engine.layerOrder(), (std::vector<int> { 0, 2 }));
    EXPECT_EQ (engine.addLayer(), 1);   // the free slot, placed last
    EXPECT_EQ (engine.layerOrder(), (std::vector<int> { 0, 2, 1 }));

    // The copy of the second layer comes right after it.
    engine.layer (2).name = "Bass";
    setLayerParam (engine.layer (2), "cutoff", 500.0);
    const int copy = engine.duplicateLayer (2);
    EXPECT_EQ (copy, 3);
    EXPECT_EQ (engine.layerOrder(), (std::vector<int> { 0, 2, 3, 1 }));
    // The copy is put between two layers, and the order keys, indexed by slot, still come out as 0
    // to 3: slot 2 holds 1, slot 3 holds 2 and slot 1 holds 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (engine.orderKeys[engine.layerOrder()[(size_t) i]], (double) i);
    EXPECT_EQ (engine.layer (3).name, "Bass copy");
    EXPECT_EQ (getLayerParam (engine.layer (3), "cutoff"), 500.0);
    EXPECT_EQ (engine.layer (3).frames.load(), engine.layer (2).frames.load());

    // A position outside the list is held to its ends, so -5 puts slot 1 first and 99 puts it
    // last.
    engine.moveLayer (1, -5);
    EXPECT_EQ (engine.layerOrder(), (std::vector<int> { 1, 0, 2, 3 }));
    engine.moveLayer (1, 99);
    EXPECT_EQ (engine.layerOrder(), (std::vector<int> { 0, 2, 3, 1 }));
    engine.moveLayer (9, 0);   // not active: nothing
    EXPECT_EQ (engine.layerOrder(), (std::vector<int> { 0, 2, 3, 1 }));

    // A removed layer keeps its mute flag until the slot is used again.
    engine.layer (3).muted = true;
    engine.layer (3).soloed = true;
    engine.removeLayer (3);
    EXPECT_TRUE (engine.layer (3).muted.load());
    EXPECT_FALSE (engine.layer (3).soloed.load());
    // Slot 3 last held the copy named "Bass copy" with a cutoff of 500; taking it again brings
    // back the defaults.
    EXPECT_EQ (engine.addLayer(), 3);
    EXPECT_FALSE (engine.layer (3).muted.load());
    EXPECT_EQ (engine.layer (3).name, "Layer 4");
    EXPECT_EQ (getLayerParam (engine.layer (3), "cutoff"), 8000.0);

    while (engine.addLayer() >= 0) {}
    EXPECT_EQ (engine.layerOrder().size(), 16u);
    EXPECT_EQ (engine.duplicateLayer (0), -1);
    EXPECT_EQ (engine.layerOrder().size(), 16u);

    for (int s = 15; s > 0; --s)
        engine.removeLayer (s);
    engine.removeLayer (0);   // never the last one
    EXPECT_EQ (engine.layerOrder(), std::vector<int> { 0 });
}

TEST (SoundEngine, HoldIsClampedAndWheelsReachEveryLayer)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    // Slots 5, 9 and 15 were never added, yet they take the values: these calls write to inactive
    // layers too.
    engine.applyHoldToLayers (0.0, true);
    EXPECT_EQ (engine.layer (5).synth.holdFrequency.load(), 0.01);
    EXPECT_TRUE (engine.layer (5).synth.holdOn.load());
    engine.applyHoldToLayers (25000.0, false);
    EXPECT_EQ (engine.layer (15).synth.holdFrequency.load(), 20000.0);
    engine.setLayersBendAndMod (-0.5f, 0.25f);
    EXPECT_EQ (engine.layer (9).pitchBend.load(), -0.5f);
    EXPECT_EQ (engine.layer (9).modWheel.load(), 0.25f);
}

TEST (SoundEngine, SpoolTapeOfAGroupIsMadeOnce)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    auto& spool = engine.groupChains[1]->getSpool();
    EXPECT_FALSE (spool.hasTape());
    setEffectParam (engine.groups[1], "spool_on", 1);
    engine.ensureSpoolTapes();
    ASSERT_TRUE (spool.hasTape());
    // An unchanged address after the second call shows that the existing tape was kept.
    const auto* tape = spool.getTapes();
    engine.ensureSpoolTapes();
    EXPECT_EQ (spool.getTapes(), tape);
    EXPECT_FALSE (engine.groupChains[0]->getSpool().hasTape());
}

TEST (SoundEngine, SidechainSourceIsAnActiveLayersBuffer)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    engine.addLayer();
    // The number counts from 1: 2 means slot 1, 3 means slot 2, which is not active, and 17 would
    // be slot 16, past the last.
    EXPECT_EQ (engine.sidechainSource (2), &engine.layer (1).buffer);
    EXPECT_EQ (engine.sidechainSource (3), nullptr);
    EXPECT_EQ (engine.sidechainSource (0), nullptr);
    EXPECT_EQ (engine.sidechainSource (17), nullptr);
}

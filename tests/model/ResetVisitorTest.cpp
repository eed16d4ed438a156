#include <gtest/gtest.h>
#include "model/ResetVisitor.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "tests/model/SettingKeyTables.h"
#include <memory>

namespace
{
    // Moves every effect setting and the order off their defaults and sets the Spool controls.
    void scribble (EffectParams& params)
    {
        int i = 0;
        for (const auto& entry : effectKeyTable())
            setEffectParam (params, entry.key, 50.0 + i++);
        params.spoolHold = 1;
        params.spoolClearRequests = 6;
    }

    // Moves the layer's own settings and all its effect settings off their defaults.
    void scribble (LayerSettings& layer)
    {
        int i = 0;
        for (const auto& entry : layerOwnKeyTable())
            setLayerParam (layer, entry.key, 300.0 + i++);
        scribble (layer.effects);
    }

    // What the reset walk must leave: defaults for every effect key outside the Spool, the
    // Spool's settings (and everything not an effect setting) as they were.
    void expectResetKeepingTheSpool (const EffectParams& reset, const juce::NamedValueSet& before,
                                     const EffectParams& defaults)
    {
        for (const auto& entry : effectKeyTable())
        {
            const juce::String key (entry.key);
            const double expected = key.startsWith ("spool_") ? (double) before[entry.key]
                                                               : getEffectParam (defaults, key);
            EXPECT_EQ (getEffectParam (reset, key), expected) << entry.key;
        }
        EXPECT_EQ (reset.spoolHold.load(), 1);
        EXPECT_EQ (reset.spoolClearRequests.load(), 6);
    }
}

TEST (ResetWalk, LayerEffectsPageResetsTheEditedLayersEffectsButNotItsSpoolOrVoice)
{
    auto layer = std::make_unique<LayerSettings>();
    scribble (*layer);
    const auto layerBefore = layerParamsToVar (*layer);
    const auto effectsBefore = effectParamsToVar (layer->effects);

    EffectParams bus;
    scribble (bus);
    const auto busBefore = effectParamsToVar (bus);

    const EffectParams defaults;
    runResetWalk (defaults, false, bus, *layer);

    expectResetKeepingTheSpool (layer->effects, effectsBefore, defaults);
    for (int k = 0; k < EffectParams::numOrderSlots; ++k)
        EXPECT_EQ (layer->effects.fxOrder[k].load(), k);
    for (const auto& entry : layerOwnKeyTable())
        EXPECT_EQ (getLayerParam (*layer, entry.key), (double) layerBefore[entry.key]) << entry.key;

    EXPECT_TRUE (effectParamsToVar (bus) == busBefore);
}

TEST (ResetWalk, MasterEffectsPageResetsTheSelectedBusWithTheGivenDefaults)
{
    // A send's own default effect travels through the walk; its Spool switch does not.
    EffectParams sendDefaults;
    setEffectParam (sendDefaults, "reverb_on", 1.0);
    setEffectParam (sendDefaults, "reverb_mix", 1.0);
    setEffectParam (sendDefaults, "spool_on", 1.0);

    EffectParams master, sends[4], groups[4];
    scribble (master);
    const auto before = effectParamsToVar (master);
    auto layer = std::make_unique<LayerSettings>();
    const auto layerBefore = layerParamsToVar (*layer);

    runResetWalk (sendDefaults, true, selectedBusEffectParams (2, master, sends, groups), *layer);
    EXPECT_EQ (sends[1].reverbOn.load(), 1);
    EXPECT_EQ (sends[1].reverbMix.load(), 1.0f);
    EXPECT_EQ (sends[1].spoolOn.load(), 0);
    EXPECT_TRUE (effectParamsToVar (master) == before);
    EXPECT_TRUE (layerParamsToVar (*layer) == layerBefore);

    // A bus number outside 1 to 8 means the master.
    const EffectParams defaults;
    runResetWalk (defaults, true, selectedBusEffectParams (12, master, sends, groups), *layer);
    expectResetKeepingTheSpool (master, before, defaults);
}

TEST (ResetWalk, SelectedBusNumbersChooseTheirRecords)
{
    EffectParams master, sends[4], groups[4];
    struct Case { int bus; const EffectParams* record; };
    const Case cases[] {
        { 0, &master }, { 1, &sends[0] }, { 4, &sends[3] }, { 5, &groups[0] },
        { 8, &groups[3] }, { 9, &master }, { -1, &master }, { -9, &master },
    };
    for (const auto& c : cases)
        EXPECT_EQ (&selectedBusEffectParams (c.bus, master, sends, groups), c.record) << c.bus;
}

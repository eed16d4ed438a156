// The effects pages inside the main component: their knobs, the header line and bus box,
// group names, the Spool and effect-order panels, the Plugins button and Reset page.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "tests/support/TestPluginHost.h"

namespace
{
// The names keep the order in which the controls hold their groups, so comparing the result with a
// list also checks that order, not just which groups are there.
juce::StringArray groupNamesOf (const MainComponent& main, int page)
{
    juce::StringArray names;
    for (const auto& group : main.controls.groups())
        if (group->page == page)
            names.add (group->heading.getText());
    return names;
}
} // namespace

TEST (EffectsPages, BothPagesCarryTheElevenGroupsAndPageTwoAddressesTheBus)
{
    MainComponent main (false);
    const juce::StringArray expected { "EQ", "WAH", "DISTORTION", "AMP", "COMPRESSOR", "DELAY", "REVERB",
                                       "MODULATION", "CRUSHER", "SIDECHAIN", "LIMITER" };
    EXPECT_EQ (groupNamesOf (main, 1), expected);
    EXPECT_EQ (groupNamesOf (main, 2), expected);
    // These stop the test on null because the bus knob is dereferenced further down.
    ASSERT_NE (main.controls.find ("master_reverb_mix"), nullptr);
    ASSERT_NE (main.controls.find ("reverb_mix"), nullptr);

    // A knob on page 2 moves the selected bus, not the layer.
    main.showPage (MainComponent::masterEffectsPage);
    // Group buses start at index 5 in the bus numbering, so bus 6 is groups[1] here, just as bus 7
    // is group 2 in the header test.
    main.selectEffectBus (6);
    // The synchronous notification runs the knob's listeners before setValue returns, so the
    // engine can be read on the next line without running the message loop.
    main.controls.find ("master_reverb_mix")->slider->setValue (0.55, juce::sendNotificationSync);
    EXPECT_NEAR (getEffectParam (main.engine.groups[1], "reverb_mix"), 0.55, 1.0e-6);
    // The master must still hold the value of a fresh EffectParams, which shows that the edit did
    // not reach it as well.
    EXPECT_EQ (getEffectParam (main.engine.masterEffects, "reverb_mix"), getEffectParam (EffectParams {}, "reverb_mix"));
}

TEST (EffectsPages, TheHeaderSaysWhatThePageEdits)
{
    MainComponent main (false);
    // Takes a group index, not a bus index: group 2 is bus 7 in the cases. The header shows the
    // name in capitals, the bus box as it was typed.
    main.renameGroupBus (2, "Keys");
    const auto layer = main.engine.layer (main.currentLayer).name;
    struct Case
    {
        int page, bus;
        juce::String header;
    };
    // The two layer rows differ only in the bus, because the layer page's header must not depend
    // on which bus is selected.
    const Case cases[] = {
        { 1, 0, "   LAYER EFFECTS  -  on " + layer + " only" },
        { 1, 3, "   LAYER EFFECTS  -  on " + layer + " only" },
        { 2, 0, "   MASTER EFFECTS  -  on every layer at once, after they are mixed" },
        { 2, 2, "   SEND B  -  what every track sends to it (the mixer's B knobs) goes through these" },
        { 2, 7, "   KEYS  -  the tracks sent here go through these, then its fader" },
    };
    for (const auto& c : cases)
    {
        main.showPage (c.page);
        main.selectEffectBus (c.bus);
        EXPECT_TRUE (main.effectsHeader.isVisible());
        EXPECT_EQ (main.effectsHeader.getText(), c.header) << c.page << " " << c.bus;
        EXPECT_EQ (main.busSelector.isVisible(), c.page == 2);
        // Item ids are the bus index plus one, since a ComboBox uses id 0 for no selection.
        // getItemText below counts from zero, so there the bus index is used as it is.
        EXPECT_EQ (main.busSelector.getSelectedId(), c.bus + 1);
    }
    EXPECT_EQ (main.busSelector.getItemText (7), "Keys effects");
    EXPECT_EQ (main.busSelector.getItemText (2), "Send B effects");

    main.showPage (MainComponent::voicePage);
    for (auto* c : std::initializer_list<juce::Component*> { &main.effectsHeader, &main.busSelector, &main.spoolButton,
                                                             &main.orderButton, &main.pluginsButton })
        EXPECT_FALSE (c->isVisible());
    // The 7 comes from the last row of the cases.
    EXPECT_EQ (main.selectedBusIndex, 7);   // kept across pages
}

TEST (EffectsPages, GroupNamesAreTrimmedAndCutAndBlanksChangeNothing)
{
    MainComponent main (false);
    const juce::String forty = juce::String::repeatedString ("abcd", 10);
    // Trimming has to come before the cut to 32 characters. Cutting first would let the two
    // leading spaces use up part of the 32 and leave only 30 letters of the name.
    main.renameGroupBus (0, "  " + forty + "  ");
    EXPECT_EQ (main.engine.groupNames[0], forty.substring (0, 32));
    // A name of blanks is empty once trimmed, and an empty name leaves the old one in place.
    main.renameGroupBus (0, "     ");
    EXPECT_EQ (main.engine.groupNames[0], forty.substring (0, 32));
    // Neither 4 nor -1 is the index of a group. Each name is checked afterwards, so a write that
    // landed on another group would show up too.
    main.renameGroupBus (4, "Nowhere");
    main.renameGroupBus (-1, "Nowhere");
    for (const auto& name : main.engine.groupNames)
        EXPECT_NE (name, "Nowhere");
}

TEST (EffectsPages, SpoolAndOrderPanelsTakeTurnsAndCloseOffThePages)
{
    MainComponent main (false);
    main.showPage (MainComponent::layerEffectsPage);
    EXPECT_EQ (main.spoolButton.getButtonText(), "Spool: off...");

    main.spoolButton.triggerClick();
    // triggerClick only posts the click as a message, so the loop has to run before its effect can
    // be checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (main.spoolPanel.isVisible());
    EXPECT_EQ (main.spoolButton.getButtonText(), "Spool: off  (close)");

    // Unlike a click, this takes effect within the call: the button's text and toggle state follow
    // at once, with no message loop in between.
    main.spoolPanel.setParam ("spool_on", 1.0);
    EXPECT_EQ (main.spoolButton.getButtonText(), "Spool: on  (close)");
    EXPECT_TRUE (main.spoolButton.getToggleState());

    main.orderButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (main.fxOrderPanel.isVisible());
    EXPECT_FALSE (main.spoolPanel.isVisible());
    EXPECT_EQ (main.orderButton.getButtonText(), "Order (close)");
    // Closing the panel changes only the ending of the text; the spool itself stays on.
    EXPECT_EQ (main.spoolButton.getButtonText(), "Spool: on...");

    main.spoolButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (main.spoolPanel.isVisible());
    EXPECT_FALSE (main.fxOrderPanel.isVisible());
    EXPECT_EQ (main.orderButton.getButtonText(), "Order...");

    main.showPage (MainComponent::voicePage);
    EXPECT_FALSE (main.spoolPanel.isVisible());
    // Coming back to the page must not reopen a panel that leaving it has closed.
    main.showPage (MainComponent::layerEffectsPage);
    EXPECT_FALSE (main.spoolPanel.isVisible());
    EXPECT_FALSE (main.fxOrderPanel.isVisible());
}

TEST (EffectsPages, TwoSpoolPresetsInQuickSuccessionAreTwoUndoSteps)
{
    MainComponent main (false);
    main.showPage (MainComponent::layerEffectsPage);
    // Counted after the page change, so that only steps added by the presets make the difference.
    const size_t before = main.soundUndo.undoList().size();
    juce::NamedValueSet first, second;
    first.set ("spool_on", 1);
    first.set ("spool_mix", 0.3);
    second.set ("spool_mix", 0.8);
    // No time passes between the two calls, so any joining of quick edits into one undo step would
    // show as a single added step.
    main.spoolPanel.applyPreset (first);
    main.spoolPanel.applyPreset (second);
    EXPECT_EQ (main.soundUndo.undoList().size(), before + 2);

    // False means undo. Only the second preset is taken back: the mix goes from 0.8 to the first
    // preset's 0.3, not to the value before both.
    main.undoRedoSound (false);
    EXPECT_NEAR (getLayerParam (main.engine.layer (main.currentLayer), "spool_mix"), 0.3, 1.0e-6);
}

TEST (EffectsPages, ResetPageRestoresKnobsAndSpoolButKeepsTheOrder)
{
    for (int page : { (int) MainComponent::layerEffectsPage, (int) MainComponent::masterEffectsPage })
    {
        MainComponent main (false);
        main.showPage (page);
        if (page == MainComponent::masterEffectsPage)
            main.selectEffectBus (2);   // send B, whose own default is its effect
        // Taken only after the page and bus are chosen, as they decide which effects are edited.
        // The later checks read through this same reference, so the reset and the undo both have
        // to write into this object.
        auto& target = main.editedEffects();
        EffectParams reference;
        // Send index 1 is bus 2, since the sends are numbered from zero and bus 0 is the master.
        if (page == MainComponent::masterEffectsPage)
            SoundEngine::setSendDefaultEffect (reference, 1);

        // These values are written straight into the parameters, past the knobs. The undo at the
        // end can only return 0.77 if resetPage records the state as it finds it.
        setEffectParam (target, "reverb_mix", 0.77);
        setEffectParam (target, "eq_low", 9.0);
        setEffectParam (target, "spool_on", 1.0);
        setEffectParam (target, "spool_mix", 0.9);
        setEffectParam (target, "fx_order0", 5.0);
        setEffectParam (target, "fx_order5", 0.0);
        main.resetPage();

        for (const char* key : { "reverb_mix", "eq_low", "spool_on", "spool_mix" })
            EXPECT_EQ (getEffectParam (target, key), getEffectParam (reference, key)) << key << " on page " << page;
        EXPECT_EQ (getEffectParam (target, "fx_order0"), 5.0);
        EXPECT_EQ (getEffectParam (target, "fx_order5"), 0.0);
        // Knobs on the bus page carry the prefix master_, while the parameter key is the same for
        // both pages.
        EXPECT_EQ (main.controls.find (page == 1 ? "reverb_mix" : "master_reverb_mix")->slider->getValue(),
                   getEffectParam (reference, "reverb_mix"));

        // One undo step brings it all back.
        main.undoRedoSound (false);
        EXPECT_NEAR (getEffectParam (target, "reverb_mix"), 0.77, 1.0e-6);
        EXPECT_NEAR (getEffectParam (target, "spool_mix"), 0.9, 1.0e-6);
    }
}

TEST (EffectsPages, PluginsButtonCountsTheChainShownAndScriptsSetParameters)
{
    // Declared before the main component so that it is destroyed after it, and outlives the plugin
    // instances the layer holds.
    testplugins::ScopedHost plugins;
    MainComponent main (false);
    main.showPage (MainComponent::layerEffectsPage);
    EXPECT_EQ (main.pluginsButton.getButtonText(), "Plugins...");
    // With no plugin in the chain the call reports false instead of failing.
    EXPECT_FALSE (main.setPluginParameter (1, 0, 0.5f));

    auto& layer = main.engine.layer (main.currentLayer);
    ASSERT_TRUE (addPluginEffectByName (plugins.host(), layer.effectSlots, testplugins::halfGain));
    ASSERT_TRUE (setInstrumentPluginByName (plugins.host(), layer.instrument, testplugins::dcSynth));
    // The plugins were added directly to the engine, so the button's text has to be refreshed by
    // hand. It counts the instrument along with the effect, hence 2.
    main.refreshEffectsHeader();
    EXPECT_EQ (main.pluginsButton.getButtonText(), "Plugins (2)...");
    main.showPage (MainComponent::masterEffectsPage);
    EXPECT_EQ (main.pluginsButton.getButtonText(), "Plugins...");   // the master's chain has none
    main.showPage (MainComponent::layerEffectsPage);

    auto* processor = layer.effectSlots[0].getInstance();
    ASSERT_NE (processor, nullptr);
    ASSERT_GT (processor->getParameters().size(), 0);
    // Effect slots count from 1 here and parameters from 0, so this reaches the first parameter of
    // effectSlots[0]. The value is held to 0 to 1: 1.7 arrives as 1.0.
    EXPECT_TRUE (main.setPluginParameter (1, 0, 1.7f));
    EXPECT_FLOAT_EQ (processor->getParameters()[0]->getValue(), 1.0f);
    // An index equal to the number of parameters is one past the last and must be refused.
    EXPECT_FALSE (main.setPluginParameter (1, processor->getParameters().size(), 0.5f));
    EXPECT_FALSE (main.setPluginParameter (2, 0, 0.5f));   // an empty slot
    EXPECT_FALSE (main.setPluginParameter (9, 0, 0.25f));   // taken as the last effect slot, which is empty
}

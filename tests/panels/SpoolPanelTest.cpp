/*
 * Drives a SpoolPanel as a user would and checks which controls show, what they send and what
 * lands in an EffectParams chain. Most tests go through a rig whose callbacks read and write one
 * chain and log what was sent, which tells a user's change from a mere refresh. Tests that set the
 * chain directly call refreshFromParams before they look at the panel. The binding test uses a
 * fake host that logs undo steps instead, and the lookup and text tests need only a bare panel.
 */
#include <gtest/gtest.h>
#include "panels/EffectPanelsHost.h"
#include "panels/SpoolPanel.h"
#include "panels/SpoolPresetProperties.h"
#include "model/EffectParamKeys.h"
#include "tests/panels/PanelTestSupport.h"

namespace
{
// A chain the panel edits directly, with every value sent recorded.
struct SpoolRig
{
    // Declared before the panel and so destroyed after it: the panel's callbacks point into the
    // chain and both logs.
    EffectParams chain;
    std::vector<std::pair<juce::String, double>> sent;
    std::vector<juce::NamedValueSet> presets;
    SpoolPanel panel;

    SpoolRig()
    {
        // The callbacks capture this, so a rig has to stay at the address where it was built.
        panel.getParam = [this] (const juce::String& key) { return getEffectParam (chain, key); };
        panel.setParam = [this] (const juce::String& key, double v) { sent.push_back ({ key, v }); setEffectParam (chain, key, v); };
        // A preset reaches the chain as one set and never touches `sent`, so an empty `sent` after
        // a preset proves that no knob echoed its new value.
        panel.applyPreset = [this] (const juce::NamedValueSet& set) {
            presets.push_back (set);
            effectParamsFromVar (chain, set);
        };
        panel.getEffectParams = [this]() -> EffectParams& { return chain; };
        panel.setSize (1200, 420);
        panel.refreshFromParams();
        // Which knobs show depends on the mode just read, and setting an unchanged size would not
        // lay the panel out again, so this is asked for directly.
        panel.resized();
    }

    // Keys come in the order of panel.knobs, so index 0 is the first knob shown. isVisible reads
    // the component's own flag and works although the panel is never put in a window.
    juce::StringArray visibleKnobs() const
    {
        juce::StringArray keys;
        for (auto& k : panel.knobs)
            if (k->slider.isVisible())
                keys.add (k->key);
        return keys;
    }
    juce::StringArray visibleTitles() const
    {
        juce::StringArray titles;
        for (auto& t : panel.groupTitles)
            if (t.isVisible())
                titles.add (t.getText());
        return titles;
    }
};
} // namespace

TEST (SpoolPanel, ModeAndInTimeChooseTheKnobsGroupsAndButtons)
{
    // Mode 0 is Chop. There sync only swaps the first knob, spool_division when on and
    // spool_slicems when off, so the count stays at 21.
    struct Case { int mode; int sync; const char* firstKnob; const char* titles; bool inTimeShown, reseedShown; const char* lengthLabel; int knobs; };
    const Case cases[] = {
        { 0, 1, "spool_division", "CHOP TAPE OUTPUT MECHANICS", true, false, "Window s", 21 },
        { 0, 0, "spool_slicems", "CHOP TAPE OUTPUT MECHANICS", true, false, "Window s", 21 },
        { 1, 1, "spool_length", "TRANSPORT RECORD TAPE OUTPUT MECHANICS", false, true, "Length s", 17 },
    };
    for (const auto& c : cases)
    {
        SpoolRig rig;
        rig.chain.spoolMode = c.mode;
        rig.chain.spoolSync = c.sync;
        rig.panel.refreshFromParams();
        const auto knobs = rig.visibleKnobs();
        EXPECT_EQ (knobs.size(), c.knobs);
        EXPECT_EQ (rig.visibleKnobs()[0], c.firstKnob);
        EXPECT_EQ (rig.visibleTitles().joinIntoString (" "), c.titles);
        EXPECT_EQ (rig.panel.inTimeSwitch.isVisible(), c.inTimeShown);
        EXPECT_EQ (rig.panel.reseedButton.isVisible(), c.reseedShown);
        // The slider is found in each case: one spool_length knob serves both modes and only its
        // label changes.
        EXPECT_EQ (rig.panel.findSlider ("spool_length") != nullptr, true);
        for (auto& k : rig.panel.knobs)
            if (k->key == "spool_length")
                EXPECT_EQ (k->label.getText(), c.lengthLabel);
        // One backing area per title shown: the expected titles are split at spaces, giving 4
        // areas in Chop and 5 in mode 1. This counts correctly only while no title has a space in
        // it.
        EXPECT_EQ (rig.panel.groupAreas.size(), (size_t) juce::StringArray::fromTokens (c.titles, " ", {}).size());
        if (c.mode == 1)
        {
            EXPECT_FALSE (knobs.contains ("spool_chance"));
            EXPECT_TRUE (knobs.contains ("spool_gap") && knobs.contains ("spool_feedback") && knobs.contains ("spool_splice"));
        }
        else
            EXPECT_FALSE (knobs.contains ("spool_gap") || knobs.contains ("spool_splice"));
    }
}

TEST (SpoolPanel, ControlsSendTheirSettingsAndRefreshingSendsNothing)
{
    SpoolRig rig;
    rig.chain.spoolOn = 1;
    rig.chain.spoolMix = 0.25f;
    rig.chain.spoolMode = 1;
    rig.panel.refreshFromParams();
    // Refreshing moves sliders and switches, and none of that may come back through setParam, or
    // merely showing the panel would count as an edit.
    EXPECT_TRUE (rig.sent.empty());
    EXPECT_NEAR (rig.panel.findSlider ("master_spool_mix")->getValue(), 0.25, 1e-6);
    EXPECT_TRUE (rig.panel.onSwitch.getToggleState());

    // Combo box ids start at 1 because 0 means nothing is selected, so id 1 sends mode 0.
    rig.panel.modeBox.setSelectedId (1, juce::sendNotificationSync);   // back to Chop, as the user would
    ASSERT_EQ (rig.sent.size(), 1u);
    EXPECT_EQ (rig.sent[0].first, "spool_mode");
    EXPECT_EQ (rig.sent[0].second, 0.0);
    EXPECT_TRUE (rig.panel.chopMode);
    // The test makes no refresh call here: the panel has to change its own controls once the mode
    // is sent.
    EXPECT_TRUE (rig.panel.inTimeSwitch.isVisible());

    rig.panel.findSlider ("spool_wow")->setValue (1.5, juce::sendNotificationSync);
    EXPECT_EQ (rig.sent.back().first, "spool_wow");
    EXPECT_NEAR (rig.chain.spoolWow.load(), 1.5f, 1e-6f);

    paneltest::click (rig.panel.inTimeSwitch);
    // The rig never set spoolSync, so a click that sends 0 also shows that the switch starts on.
    EXPECT_EQ (rig.sent.back(), (std::pair<juce::String, double> ("spool_sync", 0.0)));
    EXPECT_TRUE (rig.visibleKnobs().contains ("spool_slicems"));
}

TEST (SpoolPanel, PresetIsOneStepOfTwentyEightValuesAndTheBoxReturnsToItsPrompt)
{
    SpoolRig rig;
    rig.panel.presetBox.setSelectedId (7, juce::sendNotificationSync);   // "Broken player"
    ASSERT_EQ (rig.presets.size(), 1u);
    const auto& set = rig.presets[0];
    EXPECT_EQ (set.size(), 28);
    EXPECT_EQ (set.getName (0).toString(), "spool_on");
    EXPECT_EQ (set.getName (27).toString(), "spool_output");
    EXPECT_EQ ((int) set["spool_sync"], 0);
    EXPECT_EQ ((double) set["spool_slicems"], 90.0);
    EXPECT_EQ ((double) set["spool_tension"], (double) 0.5f);
    // A combo box reports only a changed selection. Going back to id 0 lets the same preset be
    // picked twice in a row.
    EXPECT_EQ (rig.panel.presetBox.getSelectedId(), 0);
    EXPECT_EQ (rig.panel.presetBox.getText(), "");
    EXPECT_EQ (rig.panel.presetBox.getTextWhenNothingSelected(), "Presets...");
    EXPECT_TRUE (rig.sent.empty());   // no knob followed the refresh with a value of its own
    EXPECT_EQ (rig.chain.spoolOn.load(), 1);
    EXPECT_TRUE (rig.visibleKnobs().contains ("spool_slicems"));

    EXPECT_EQ ((double) spoolPresetProperties (99)["spool_length"], 1.5);   // the last preset
    // An index outside the list still yields a preset instead of failing: 99 gives the last one,
    // -3 one whose division is 2, or 1/8.
    EXPECT_EQ ((int) spoolPresetProperties (-3)["spool_division"], 2);
}

TEST (SpoolPanel, HoldClearAndReseedWriteTheCommandWords)
{
    SpoolRig rig;
    paneltest::click (rig.panel.holdButton);
    EXPECT_EQ (rig.chain.spoolHold.load(), 1);
    // Clear and reseed are counters while hold is a state: two clicks leave 2 here, so the second
    // request is not lost in the first.
    paneltest::click (rig.panel.clearButton);
    paneltest::click (rig.panel.clearButton);
    EXPECT_EQ (rig.chain.spoolClearRequests.load(), 2);
    // triggerClick only posts the click as a message, so the message loop has to run before the
    // counter can change.
    rig.panel.reseedButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (rig.chain.spoolReseedRequests.load(), 1);
    EXPECT_TRUE (rig.sent.empty());   // not settings: no undo steps

    SpoolPanel unbound;
    paneltest::click (unbound.holdButton);
    EXPECT_TRUE (unbound.holdButton.getToggleState());   // only the button
    EffectParams chain;
    unbound.getEffectParams = [&]() -> EffectParams& { return chain; };
    unbound.getParam = [&] (const juce::String& k) { return getEffectParam (chain, k); };
    // The chain never saw the click above and still holds 0, so refreshing turns the button off:
    // the chain decides, not the button.
    unbound.refreshFromParams();
    EXPECT_FALSE (unbound.holdButton.getToggleState());
}

// Lookups cover control names and parameter keys alike, with or without "master_". Case matters,
// and an unknown name gives nullptr.
TEST (SpoolPanel, LookupsTakeAMasterPrefix)
{
    SpoolPanel panel;
    EXPECT_EQ (panel.findControl ("spoolhold"), &panel.holdButton);
    EXPECT_EQ (panel.findControl ("master_spoolhold"), &panel.holdButton);
    EXPECT_EQ (panel.findControl ("spool_sync"), &panel.inTimeSwitch);
    EXPECT_EQ (panel.findControl ("spooltape"), &panel.tape);
    EXPECT_EQ (panel.findControl ("master_spool_mix"), panel.findSlider ("spool_mix"));
    EXPECT_NE (panel.findSlider ("spool_mix"), nullptr);
    EXPECT_EQ (panel.findSlider ("Spool_mix"), nullptr);
    EXPECT_EQ (panel.findControl ("spoolnothing"), nullptr);
}

TEST (SpoolPanel, KnobTextsTooltipsAndSkews)
{
    SpoolPanel panel;
    // The knob's value is an index into a list of note lengths: 2 is 1/8 and 5 is 1 bar. Typed
    // text is matched with outer spaces ignored, and text not in the list, such as 1/7, falls back
    // to 2, which is also the double-click value.
    auto& slice = *panel.findSlider ("spool_division");
    EXPECT_EQ (slice.getTextFromValue (2), "1/8");
    EXPECT_EQ (slice.getValueFromText (" 1 bar "), 5.0);
    EXPECT_EQ (slice.getValueFromText ("1/7"), 2.0);
    EXPECT_TRUE (slice.getTooltip().endsWith ("  (double-click: 1/8)"));
    EXPECT_EQ (panel.findSlider ("spool_input")->getTextFromValue (-60), "off");
    EXPECT_EQ (panel.findSlider ("spool_input")->getTextFromValue (-12.34), "-12.3");
    auto& length = *panel.findSlider ("spool_length");
    EXPECT_NEAR (length.proportionOfLengthToValue (0.5), 1.414, 1e-6);
}

TEST (SpoolPanel, NarrowPanelKeepsKnobsAtLeast34Wide)
{
    SpoolRig rig;
    rig.panel.setSize (500, 420);
    for (auto& k : rig.panel.knobs)
        if (k->slider.isVisible())
            EXPECT_LE (k->slider.getWidth(), 34);
    rig.panel.setSize (1200, 420);
    // Chop: the width comes from the CHOP row's eight knobs.
    const int A = 1200 - 16 - rig.panel.tape.getWidth() - 14;
    EXPECT_EQ (rig.panel.findSlider ("spool_chance")->getWidth(), juce::jlimit (34, 64, A / 8));
}

TEST (SpoolPanel, BoundToTheHostEveryKnobIsAStepNamedAfterItsKey)
{
    // Declared before the panel, so it outlives the callbacks bindSpoolPanel ties to it.
    struct Host : EffectPanelsHost
    {
        EffectParams chain;
        bool master = false;
        juce::StringArray steps;
        int refreshes = 0;
        bool hidden = false;
        bool masterEffectsPageShown() override { return master; }
        EffectParams& editedEffects() override { return chain; }
        Spool* editedSpool() override { return nullptr; }
        void pushSoundUndo (const juce::String& n) override { steps.add (n); }
        void forgetUndoMergeName() override {}
        void refreshSpoolButton() override { ++refreshes; }
        void showFxOrderPanel (bool) override {}
        void hideSpoolPanel() override { hidden = true; }
    } host;
    SpoolPanel panel;
    bindSpoolPanel (panel, host);
    panel.setSize (1000, 400);
    panel.refreshFromParams();
    panel.findSlider ("spool_hiss")->setValue (0.5, juce::sendNotificationSync);
    // Switched between the two edits, so only the preset's step gets the "@master" ending.
    host.master = true;
    panel.presetBox.setSelectedId (9, juce::sendNotificationSync);
    EXPECT_EQ (host.steps, juce::StringArray ({ "spool_hiss", "spoolpreset@master" }));
    EXPECT_NEAR (host.chain.spoolLength.load(), 2.5f, 1e-6f);
    EXPECT_EQ (host.chain.spoolMode.load(), 1);
    // Two edits, two refreshes, however many values the preset changed.
    EXPECT_EQ (host.refreshes, 2);
    paneltest::click (panel.closeButton);
    EXPECT_TRUE (host.hidden);
}

TEST (SpoolPanel, PaintsGroupBackingsBehindTheKnobs)
{
    SpoolRig rig;
    const auto image = paneltest::snapshot (rig.panel);
    ASSERT_FALSE (rig.panel.groupAreas.empty());
    const auto area = rig.panel.groupAreas[0];
    // The strip covers the three columns from 4 to 2 pixels left of the area, where the backing
    // sticks out past the knobs.
    EXPECT_GT (paneltest::countNear (image, juce::Colour (0xff2d3137), { area.getX() - 4, area.getY() - 2, 3, area.getHeight() }, 1), 10);
    // Over half of these 80 pixels at the left edge must be plain panel background.
    EXPECT_GT (paneltest::countNear (image, juce::Colour (0xff1c1f25), { 2, rig.panel.getHeight() / 2, 4, 20 }, 1), 40);
}

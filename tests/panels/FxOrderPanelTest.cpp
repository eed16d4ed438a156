/*
 * Checks the panel that lists the effects of a chain in their order and lets the user move them. A
 * fake host stands in for the window: it holds one chain and counts the calls the panel makes on
 * it, so a test can compare the stored order, the row texts and the undo steps after a click or a
 * direct call. The panel must be bound to a host before it shows or changes anything. The bus
 * selector functions, which choose the chain to edit, are checked against a real engine.
 */
#include <gtest/gtest.h>
#include "panels/EffectPanelsHost.h"
#include "panels/FxOrderPanel.h"
#include "engine/SoundEngine.h"
#include "model/KeyFrequencyTable.h"
#include "tests/panels/PanelTestSupport.h"

namespace
{
// The window as the effect panels see it: one chain, and the undo steps pushed.
struct FakeEffectsHost : EffectPanelsHost
{
    EffectParams chain;
    bool masterPage = false;
    juce::StringArray steps;
    int mergeNamesForgotten = 0, spoolButtonRefreshes = 0;
    // Both start as true, so a call that hides a panel leaves a visible trace.
    bool orderPanelShown = true, spoolPanelShown = true;

    bool masterEffectsPageShown() override { return masterPage; }
    EffectParams& editedEffects() override { return chain; }
    Spool* editedSpool() override { return nullptr; }
    void pushSoundUndo (const juce::String& name) override { steps.add (name); }
    void forgetUndoMergeName() override { ++mergeNamesForgotten; }
    void refreshSpoolButton() override { ++spoolButtonRefreshes; }
    void showFxOrderPanel (bool shown) override { orderPanelShown = shown; }
    void hideSpoolPanel() override { spoolPanelShown = false; }
};

struct OrderRig
{
    FakeEffectsHost host;
    FxOrderPanel panel;
    OrderRig()
    {
        // Binding has to come before refresh: an unbound panel leaves its row labels empty.
        bindFxOrderPanel (panel, host);
        panel.setSize (460, 400);
        panel.refresh();
    }
    // The entries are read one by one with load() into plain ints, which a test can compare with a
    // list in a single check.
    std::vector<int> order() const
    {
        std::vector<int> o;
        for (auto& f : host.chain.fxOrder)
            o.push_back (f.load());
        return o;
    }
};
} // namespace

TEST (FxOrderPanel, RowsShowTheUsualOrderAllOffAndTheEndButtonsDisabled)
{
    OrderRig rig;
    EXPECT_EQ (rig.panel.rows[0].label.getText(), "1.  EQ   (off)");
    EXPECT_EQ (rig.panel.rows[8].label.getText(), "9.  Spool   (off)");
    EXPECT_EQ (rig.panel.rows[10].label.getText(), "11.  Limiter   (off)");
    for (auto& row : rig.panel.rows)
        EXPECT_EQ (row.label.findColour (juce::Label::textColourId), juce::Colour (0xff6b7280));
    EXPECT_FALSE (rig.panel.rows[0].earlierButton.isEnabled());
    EXPECT_TRUE (rig.panel.rows[0].laterButton.isEnabled());
    EXPECT_FALSE (rig.panel.rows[10].laterButton.isEnabled());

    // Effect 9 is switched on and loses its "(off)" and its grey. Slot 3 gets a number outside the
    // eleven effects: the row keeps its place number and shows an empty name.
    rig.host.chain.reverbOn = 1;
    rig.host.chain.fxOrder[3] = 42;
    rig.panel.refresh();
    EXPECT_EQ (rig.panel.rows[9].label.getText(), "10.  Reverb");
    EXPECT_EQ (rig.panel.rows[9].label.findColour (juce::Label::textColourId), juce::Colour (0xffe6e9ee));
    EXPECT_EQ (rig.panel.rows[3].label.getText(), "4.  " "   (off)");   // a value that names no effect
    EXPECT_EQ (rig.panel.title.findColour (juce::Label::textColourId), juce::Colour (0xff959aa4));
}

TEST (FxOrderPanel, EveryMoveAndResetIsOneUndoStepOfItsOwn)
{
    OrderRig rig;
    paneltest::click (rig.panel.rows[0].laterButton);   // EQ after Wah
    EXPECT_EQ (rig.order(), (std::vector<int> { 1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_EQ (rig.panel.rows[0].label.getText(), "1.  Wah   (off)");
    // The first argument is a place in the list, not an effect number. EQ stands at place 1 after
    // the click, so moving place 1 later swaps it with effect 2.
    rig.panel.moveEffect (1, +1);
    EXPECT_EQ (rig.order(), (std::vector<int> { 1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_EQ (rig.host.steps, juce::StringArray ({ "order", "order" }));
    EXPECT_EQ (rig.host.mergeNamesForgotten, 2);   // two quick moves stay two steps

    // Moves past either end, and a place beyond the last row, are dropped before an undo step is
    // pushed, so the count stays at 2.
    rig.panel.moveEffect (0, -1);
    rig.panel.moveEffect (10, +1);
    rig.panel.moveEffect (11, -1);
    EXPECT_EQ (rig.host.steps.size(), 2);

    rig.panel.resetOrder();
    rig.panel.resetOrder();   // already the usual order: a step all the same
    EXPECT_EQ (rig.order(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_EQ (rig.host.steps.size(), 4);

    rig.host.masterPage = true;
    // On the master page the step's name gets a suffix, which keeps it apart from the same step on
    // a layer. Four steps came before, so this one is at index 4.
    rig.panel.moveEffect (4, -1);
    EXPECT_EQ (rig.host.steps[4], "order@master");

    paneltest::click (rig.panel.closeButton);
    EXPECT_FALSE (rig.host.orderPanelShown);
}

TEST (FxOrderPanel, UnboundPanelDoesNothing)
{
    FxOrderPanel panel;
    int before = 0;
    // Setting this callback is not enough to make the panel act: with no chain to change, it is
    // not called.
    panel.onBeforeChange = [&] { ++before; };
    panel.moveEffect (0, 1);
    panel.resetOrder();
    panel.refresh();
    EXPECT_EQ (before, 0);
    EXPECT_TRUE (panel.rows[0].label.getText().isEmpty());
}

TEST (FxOrderPanel, ControlNamesFindTheirButtons)
{
    FxOrderPanel panel;
    // Names ignore case and count rows from 1, so "UP3" is rows[2].
    EXPECT_EQ (panel.findControl ("fxorder_UP3"), &panel.rows[2].earlierButton);
    EXPECT_EQ (panel.findControl ("fxorder_up11"), &panel.rows[10].earlierButton);
    EXPECT_EQ (panel.findControl ("FXORDER_DOWN1"), &panel.rows[0].laterButton);
    EXPECT_EQ (panel.findControl ("fxorder_reset"), &panel.resetButton);
    EXPECT_EQ (panel.findControl ("fxorder_close"), &panel.closeButton);
    // Refused are numbers outside 1 to 11, trailing characters, a missing number, a sign and a
    // missing prefix.
    for (auto* name : { "fxorder_up12", "fxorder_up0", "fxorder_up3x", "fxorder_up", "fxorder_up+3", "up3" })
        EXPECT_EQ (panel.findControl (name), nullptr) << name;
}

TEST (FxOrderPanel, BusSelectorChoosesTheChain)
{
    KeyFrequencyTable keys;
    auto engine = std::make_unique<SoundEngine> (keys);
    // One selector number covers the master chain, the sends and the groups: 0 is the master, 1
    // the first send and 6 the second group.
    EXPECT_EQ (busEffectTarget (*engine, 6).params, &engine->groups[1]);   // group 2
    EXPECT_EQ (busEffectTarget (*engine, 1).params, &engine->sends[0]);
    EXPECT_EQ (busEffectTarget (*engine, 0).params, &engine->masterEffects);
    EXPECT_EQ (busEffectTarget (*engine, 9).spool, &engine->masterChain.getSpool());
    // With false the layer number decides and the selector is ignored; with true it is the other
    // way round.
    EXPECT_EQ (editedEffectTarget (*engine, false, 6, 3).params, &engine->layer (3).effects);
    EXPECT_EQ (editedEffectTarget (*engine, true, 6, 3).params, &engine->groups[1]);
}

TEST (FxOrderPanel, PaintsRowBackingsAndTheArrow)
{
    OrderRig rig;
    const auto image = paneltest::snapshot (rig.panel);
    const auto label = rig.panel.rows[5].label.getBounds();
    // Looks in the 3 px left of the label, where the row's backing shows without the label's text
    // over it.
    EXPECT_GT (paneltest::countNear (image, juce::Colour (0xff23272e), { label.getX() - 3, label.getY(), 3, label.getHeight() }, 2), 0);
    const int arrowX = label.getX() - 14;
    // The expected colour lies 60 % of the way from the background to the blue, about (65, 129,
    // 168). The tolerance of 20 leaves room for smoothed edges.
    EXPECT_GT (paneltest::countNear (image, juce::Colour (0xff1c1f25).interpolatedWith (juce::Colour (0xff59c3ff), 0.6f),
                                     { arrowX - 1, label.getY(), 3, label.getHeight() }, 20), 0);
}

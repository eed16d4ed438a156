// The mixer panel built off screen over a real engine: its strips, its lookup by script
// name, what its controls write into the engine and what its meters read back.
#include <gtest/gtest.h>
#include "panels/MixerHost.h"
#include "panels/MixerPanel.h"
#include "engine/SoundEngine.h"
#include "model/KeyFrequencyTable.h"
#include "model/LayerParamKeys.h"
#include "tests/panels/PanelTestSupport.h"
#include "tests/support/ScreenInputLock.h"

namespace
{
// Writes the panel's calls down as lines of text, apart from currentTrack, so a test can compare
// their number, order and arguments in one string. selectTrack also stores the slot that
// currentTrack returns, which lets a click on a track's name come back to the panel as the
// selection.
struct FakeMixerHost : MixerHost
{
    int current = -1;
    juce::StringArray calls;
    int currentTrack() override { return current; }
    void selectTrack (int slot) override { calls.add ("select " + juce::String (slot)); current = slot; }
    void trackChanged (int slot) override { calls.add ("changed " + juce::String (slot)); }
    void showBusEffects (int bus) override { calls.add ("effects " + juce::String (bus)); }
    void renameGroup (int group) override { calls.add ("rename " + juce::String (group)); }
    void routingChanged() override { calls.add ("routing"); }
};

// Members are built in the order they stand and destroyed in reverse: the engine is made from the
// keys and the panel from the engine, so the panel goes first at the end.
struct MixerRig
{
    KeyFrequencyTable keys;
    SoundEngine engine { keys };
    FakeMixerHost host;
    MixerPanel panel { engine };

    explicit MixerRig (int tracks = 3)
    {
        // Tops the count up instead of adding a fixed number, because a new engine may already
        // hold a layer.
        while ((int) engine.layerOrder().size() < tracks)
            engine.addLayer();
        for (int slot : engine.layerOrder())
            engine.layer (slot).name = "Track " + juce::String (slot + 1);
        // The host is bound before the rebuild, which asks it for the current track.
        bindMixerPanel (panel, host);
        panel.setSize (1200, 500);
        panel.rebuild();
    }
    MixerPanel::Strip& strip (size_t i) { return *panel.getStrips()[i]; }
    MixerPanel::Strip& masterStrip() { return *panel.getStrips().back(); }
};
} // namespace

TEST (MixerPanel, ScriptNamesFindTheirControls)
{
    MixerRig rig (3);
    // Strips stand in the order tracks, four sends, four groups, master. With three tracks that
    // puts the tracks at 0 to 2, sends A to D at 3 to 6, groups 1 to 4 at 7 to 10 and the master
    // at 11.
    auto& tracks0 = rig.strip (0);
    auto& send0 = rig.strip (3);
    // This name counts from zero: strip 8 is the second group, group2 to a script.
    auto& group1 = rig.strip (8);
    struct Case { const char* name; juce::Component* control; };
    const Case cases[] = {
        { "mix_vol1", &tracks0.fader }, { "MIX_VOL1", &tracks0.fader }, { "xxmix_vol1", &tracks0.fader },
        { "mix_vol3", &rig.strip (2).fader }, { "mix_pan2", &rig.strip (1).panKnob },
        { "mix_sendc1", &tracks0.sendKnobs[2] }, { "mix_mute1", &tracks0.muteButton }, { "mix_solo1", &tracks0.soloButton },
        { "mix_name1", &tracks0.nameButton }, { "mix_out1", &tracks0.outBox },
        { "mix_master", &rig.masterStrip().fader }, { "mix_returna", &send0.fader }, { "mix_editd", &rig.strip (6).effectsButton },
        { "mix_editgroup2", &group1.effectsButton }, { "mix_namegroup2", &group1.nameButton }, { "mix_group2", &group1.fader },
        { "mix_vol0", nullptr }, { "mix_vol", nullptr }, { "mix_vol1x", nullptr }, { "mix_vol4", nullptr },
        { "mix_group5", nullptr }, { "mix_returne", nullptr }, { "vol1", nullptr }, { "mix_", nullptr },
    };
    // Letter case and text before mix_ do not matter, but the rest must match to its end, so
    // mix_vol1x finds nothing. Numbers start at 1 and stop at the strips there are: with three
    // tracks both mix_vol0 and mix_vol4 give null.
    for (const auto& c : cases)
        EXPECT_EQ (rig.panel.findControl (c.name), c.control) << c.name;
}

TEST (MixerPanel, AFreshPanelBuildsItsStripsOnTheFirstLookup)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    MixerPanel panel (engine);
    EXPECT_TRUE (panel.getStrips().empty());
    // Nothing has called rebuild, so the strips can only come from the lookup itself: one track,
    // four sends, four groups and the master.
    EXPECT_NE (panel.findControl ("mix_vol1"), nullptr);
    EXPECT_EQ (panel.getStrips().size(), 10u);
}

TEST (MixerPanel, SixteenTracksScrollSidewaysAndALowPanelKeepsItsStripHeight)
{
    MixerRig rig (16);
    ASSERT_EQ (rig.panel.getStrips().size(), 25u);
    EXPECT_EQ (rig.panel.getStripHolder().getWidth(), 2138);
    // Kinds are parted by 10 pixels; strips of one kind touch.
    EXPECT_EQ (rig.strip (1).getX(), rig.strip (0).getRight());
    EXPECT_EQ (rig.strip (16).getX(), rig.strip (15).getRight() + 10);

    // At 200 pixels the panel is lower than a strip's least height, so the strips stay at 326.
    rig.panel.setSize (600, 200);
    for (auto& s : rig.panel.getStrips())
        EXPECT_EQ (s->getHeight(), 326);

    MixerRig few (1);
    few.panel.setSize (1200, 500);
    // Ten strips need less than 1200 pixels, so the holder widens to fill the panel. Above the
    // least height a strip follows the panel: 500 less 4 is 496.
    EXPECT_EQ (few.panel.getStripHolder().getWidth(), 1200);
    EXPECT_EQ (few.strip (0).getHeight(), 496);
}

TEST (MixerPanel, ControlsWriteTheEngineAndCallTheirCallbacks)
{
    MixerRig rig (2);
    const int slot = rig.engine.layerOrder()[1];
    auto& track = rig.strip (1);

    // A synchronous notification runs the panel's callback before setValue returns, so the engine
    // can be read straight after without a message loop.
    track.fader.setValue (0.25, juce::sendNotificationSync);
    track.panKnob.setValue (-0.5, juce::sendNotificationSync);
    track.sendKnobs[1].setValue (0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ ((float) getLayerParam (rig.engine.layer (slot), "volume"), 0.25f);
    EXPECT_FLOAT_EQ ((float) getLayerParam (rig.engine.layer (slot), "pan"), -0.5f);
    EXPECT_FLOAT_EQ ((float) getLayerParam (rig.engine.layer (slot), "sendb"), 0.75f);

    // With two tracks the sends start at strip 2 and the groups at strip 6, so strips 3 and 7 both
    // land on index 1 of their engine arrays.
    rig.strip (3).fader.setValue (1.25, juce::sendNotificationSync);   // send B's return
    rig.strip (7).fader.setValue (0.5, juce::sendNotificationSync);    // group 2
    EXPECT_FLOAT_EQ (rig.engine.sendLevels[1].load(), 1.25f);
    EXPECT_FLOAT_EQ (rig.engine.groupLevels[1].load(), 0.5f);
    rig.masterStrip().fader.setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.engine.masterVolume.load(), 0.5f);

    // Ids are the output plus one, with id 1 for the master, so id 3 stores output 2, the second
    // group.
    track.outBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.engine.layer (slot).output.load(), 2);

    const juce::String changed = "changed " + juce::String (slot);
    // Fader, pan and send each report the track's slot. The return, group and master faders
    // together add a single call, with -1, and the output choice reports routing instead of a
    // changed track.
    EXPECT_EQ (rig.host.calls.joinIntoString (", "), changed + ", " + changed + ", " + changed + ", changed -1, routing");
}

TEST (MixerPanel, ClicksMuteSoloSelectAndOpenEffectsWithoutUndoOrSelfToggling)
{
    MixerRig rig (2);
    const auto order = rig.engine.layerOrder();
    paneltest::click (rig.strip (0).muteButton);
    EXPECT_TRUE (rig.engine.layer (order[0]).muted.load());
    EXPECT_TRUE (rig.strip (0).muteButton.getToggleState());   // shown from the flag by the rebuild
    paneltest::click (rig.strip (0).muteButton);
    EXPECT_FALSE (rig.engine.layer (order[0]).muted.load());
    EXPECT_FALSE (rig.strip (0).muteButton.getToggleState());
    paneltest::click (rig.strip (1).soloButton);
    EXPECT_TRUE (rig.engine.layer (order[1]).soloed.load());

    paneltest::click (rig.strip (1).nameButton);
    EXPECT_TRUE (rig.strip (1).selected);
    EXPECT_FALSE (rig.strip (0).selected);
    // Effects go by bus number, sends at 1 to 4 and groups at 5 to 8, so strip 2 gives 1 and strip
    // 9 gives 8. Renaming uses the group's index from zero, so group 2 gives 1.
    paneltest::click (rig.strip (2).effectsButton);    // send A
    paneltest::click (rig.strip (9).effectsButton);    // group 4
    paneltest::click (rig.strip (7).nameButton);       // group 2
    paneltest::click (rig.strip (2).nameButton);       // a send's title does nothing
    EXPECT_EQ (rig.host.calls.joinIntoString (", "),
               "routing, routing, routing, select " + juce::String (order[1]) + ", effects 1, effects 8, rename 1");
}

TEST (MixerPanel, OutBoxListsNamedGroupsAndClampsTheOutput)
{
    MixerRig rig (1);
    // An empty name takes the third group out of the box, which leaves the master and three
    // groups.
    rig.engine.groupNames[2] = "";
    auto& layer = rig.engine.layer (rig.engine.layerOrder()[0]);
    struct Case { int output; int shownId; };
    // Output 2 shows id 3; 9 is held to 4 and shows 5; -3 is held to 0 and shows 1. Output 3 is
    // the unnamed group with no item, so the id is 0, JUCE's value for nothing selected.
    for (const Case c : { Case { 0, 1 }, Case { 2, 3 }, Case { 9, 5 }, Case { -3, 1 }, Case { 3, 0 } })
    {
        layer.output = c.output;
        rig.panel.rebuild();
        auto& box = rig.strip (0).outBox;
        EXPECT_EQ (box.getNumItems(), 4);
        EXPECT_EQ (box.getSelectedId(), c.shownId) << c.output;
        EXPECT_EQ (box.getItemText (0), "Master");
    }
    EXPECT_EQ (rig.strip (0).outBox.getItemId (3), 5);
}

TEST (MixerPanel, ValueChangesKeepTheStripsAndMovingALayerRebuildsThem)
{
    MixerRig rig (3);
    // The address is kept, not a copy: finding it again after a rebuild shows that the strip was
    // updated in place.
    const auto* first = &rig.strip (0);
    const auto order = rig.engine.layerOrder();
    setLayerParam (rig.engine.layer (order[0]), "volume", 0.3);
    rig.panel.rebuild();
    EXPECT_EQ (&rig.strip (0), first);
    EXPECT_NEAR (rig.strip (0).fader.getValue(), 0.3, 0.001);
    EXPECT_TRUE (rig.host.calls.isEmpty()) << "a refresh sends nothing back";

    // The first layer goes to the last place. A strip's index holds the slot, not the place, so it
    // travels with the layer while the second layer moves up to strip 0.
    rig.engine.moveLayer (order[0], 2);
    rig.panel.rebuild();
    EXPECT_EQ (rig.strip (2).index, order[0]);
    EXPECT_EQ (rig.strip (0).index, order[1]);
    EXPECT_EQ (rig.strip (2).nameButton.getButtonText(), rig.engine.layer (order[0]).name);
}

TEST (MixerPanel, MetersFollowSoloAndMuteAndTheHoldFallsHalfADecibelATick)
{
    ScreenInputLock screen;   // its windows go on the screen and take the focus
    MixerRig rig (3);
    rig.panel.setVisible (true);
    rig.panel.addToDesktop (0);
    const auto order = rig.engine.layerOrder();
    for (int slot : order)
    {
        setLayerParam (rig.engine.layer (slot), "volume", 1.0);
        rig.engine.layer (slot).peak = 0.5f;
        rig.engine.layer (slot).rms = 0.25f;
    }
    // One solo drops the other tracks' meters to -100 dB although their stored peaks are still
    // 0.5. On the soloed track a peak of 0.5 reads 20 * log10 (0.5) = -6.02 dB and an rms of 0.25
    // reads -12.04 dB.
    rig.engine.layer (order[1]).soloed = true;
    rig.engine.groupMeters[0] = 1.0f;
    rig.panel.updateMeters();
    EXPECT_FLOAT_EQ (rig.strip (0).meter.peakDb, -100.0f);
    EXPECT_FLOAT_EQ (rig.strip (2).meter.peakDb, -100.0f);
    EXPECT_NEAR (rig.strip (1).meter.peakDb, -6.02f, 0.01f);
    EXPECT_NEAR (rig.strip (1).meter.levelDb, -12.04f, 0.01f);
    // Strip 7 is the first group, whose engine meter is a single value; the level is taken at 0.7
    // of it, so 1.0 reads about -3.1 dB.
    EXPECT_NEAR (rig.strip (7).meter.levelDb, 20.0f * std::log10 (0.7f), 0.01f);

    rig.engine.layer (order[1]).soloed = false;
    rig.engine.layer (order[1]).muted = true;
    rig.engine.layer (order[1]).peak = 0.0f;
    rig.panel.updateMeters();
    EXPECT_NEAR (rig.strip (0).meter.peakDb, -6.02f, 0.01f);
    EXPECT_FLOAT_EQ (rig.strip (1).meter.peakDb, -100.0f);
    // The first update left the hold at -6.02. Each update without a higher peak takes off 0.5,
    // giving -6.52 and then -7.02.
    EXPECT_NEAR (rig.strip (1).meter.holdDb, -6.52f, 0.01f);
    rig.panel.updateMeters();
    EXPECT_NEAR (rig.strip (1).meter.holdDb, -7.02f, 0.01f);

    rig.panel.removeFromDesktop();
    rig.panel.setVisible (false);
    // Were the meters still updated, this zero would bring the peak down to -100.
    rig.engine.layer (order[0]).peak = 0.0f;
    rig.panel.updateMeters();
    EXPECT_NEAR (rig.strip (0).meter.peakDb, -6.02f, 0.01f) << "a hidden panel leaves its meters alone";
}

TEST (MixerPanel, StripsPaintTheirKindAndTheSelectedTrack)
{
    MixerRig rig (2);
    rig.host.current = rig.engine.layerOrder()[1];
    rig.panel.rebuild();
    const juce::Rectangle<int> corner (4, 300, 4, 4);   // inside the backing, left of the fader
    auto colourCount = [&] (size_t i, juce::uint32 argb) {
        return paneltest::countNear (paneltest::snapshot (rig.strip (i)), juce::Colour (argb), corner, 2);
    };
    // The corner has 4 by 4 pixels, so 16 means all of it has the colour. Strip 0 is a plain
    // track, strip 1 the selected one and strip 6 the first group.
    EXPECT_EQ (colourCount (0, 0xff1f2329), 16);
    EXPECT_EQ (colourCount (1, 0xff2a3340), 16);
    EXPECT_EQ (colourCount (6, 0xff241f2c), 16);
    const auto selected = paneltest::snapshot (rig.strip (1));
    EXPECT_EQ (paneltest::countNear (selected, juce::Colour (0xff2f6fa8), { 2, 100, 2, 1 }, 30), 1);
    const auto whole = paneltest::snapshot (rig.panel);
    EXPECT_GT (paneltest::countNear (whole, juce::Colour (0xff15181c), { 0, 0, 1200, 2 }, 1), 1000);
}

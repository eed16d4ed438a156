/*
 * Checks how names typed in any case are turned into on-screen components, and what clicking or
 * aiming at them does. Each test except the one on name tables builds its own FakeRecorderHost and
 * compares results with that host's public members and logs. The tests index `allBindings`
 * directly: 0 is the "cutoff" knob, 1 the "reverb_mix" knob with its bus flag set, 2 the
 * "spool_on" toggle. That order comes from the host's constructor.
 */
#include <gtest/gtest.h>
#include "recorder/ControlLookup.h"
#include "tests/recorder/FakeRecorderHost.h"

TEST (ControlLookup, NamesReachTheirControls)
{
    FakeRecorderHost host;
    struct Case
    {
        const char* name;
        juce::Component* expected;
    };
    // The fake host compares with lower-case names exactly, so "SINE" is found only if the lookup
    // lowers it before asking. Layers count from 1 and rows from 0: "layer16" is rows[15], while 0
    // and 17 have no row.
    const Case cases[] = {
        { "sine", &host.sine }, { "SINE", &host.sine }, { "Sine", &host.sine },
        { "layer1", &host.rows[0] }, { "layer16", &host.rows[15] }, { "layer17", nullptr }, { "layer0", nullptr },
        { "cutoff", host.allBindings[0]->slider.get() }, { "master_reverb_mix", host.allBindings[1]->slider.get() },
        { "reverb_mix", nullptr },   // the Master page's knob has "master_" in front
        { "spool_on", host.allBindings[2]->toggle.get() }, { "master_spool_on", host.allBindings[2]->toggle.get() },
        { "lib:play", &host.addLayer }, { "lib:bogus", nullptr }, { "fxorder_up12", nullptr },
        { "master", &host.master }, { "nothing", nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ (findControlByName (host, c.name), c.expected) << c.name;

    // The effect order panel is asked only for names it has.
    host.panelRequests.clear();
    findControlByName (host, "fxorder_up11");
    // "down12" is turned away before the panel is asked, so the log holds two entries. The panel
    // gets the whole name, prefix included, after its enum value.
    findControlByName (host, "fxorder_down12");
    findControlByName (host, "fxorder_reset");
    EXPECT_EQ (host.panelRequests.joinIntoString (","), "3:fxorder_up11,3:fxorder_reset");

    EXPECT_EQ (findSliderByName (host, "CUTOFF"), host.allBindings[0]->slider.get());
    // A name that belongs to another kind of control gives null, not a wrongly typed pointer.
    EXPECT_EQ (findSliderByName (host, "sine"), nullptr);
    EXPECT_EQ (findComboBoxByName (host, "FXBUS"), &host.bus);
    EXPECT_EQ (findComboBoxByName (host, "cutoff"), nullptr);
}

TEST (ControlLookup, PureNameTables)
{
    EXPECT_EQ (fixedControlName ("normalize"), "normalise");
    EXPECT_EQ (fixedControlName ("quantize"), "quantise");
    EXPECT_EQ (fixedControlName ("cutoff"), "");
    EXPECT_EQ (fixedSliderName ("reference"), "basehz");
    EXPECT_EQ (fixedSliderName ("drone"), "frequency");
    EXPECT_EQ (fixedSliderName ("length"), "bars");
    EXPECT_FALSE (layerRowName ("layers").has_value());
    // Both numbers count from 0, so the 3 in "solo3" becomes row 2.
    EXPECT_EQ (layerRowName ("solo3")->column, 2);
    EXPECT_EQ (layerRowName ("solo3")->row, 2);
    for (const auto* yes : { "up1", "up11", "down5", "reset", "close" })
        EXPECT_TRUE (isFxOrderControlName (yes)) << yes;
    for (const auto* no : { "up0", "up12", "up", "upx", "left1" })
        EXPECT_FALSE (isFxOrderControlName (no)) << no;
}

TEST (ControlLookup, ClicksPressButtonsOnce)
{
    FakeRecorderHost host;
    int clicks = 0;
    host.sine.onClick = [&] { ++clicks; };
    EXPECT_TRUE (clickControlByName (host, "SINE"));
    EXPECT_EQ (clicks, 1);

    // Dialog buttons are refused, and a disabled or hidden button is not pressed.
    host.addLayer.onClick = [&] { ++clicks; };
    // The fake host maps "save" to `addLayer`, whose handler also raises `clicks`, so a press that
    // got through would spoil the final count of 1.
    EXPECT_FALSE (clickControlByName (host, "save"));
    host.sine.setEnabled (false);
    EXPECT_FALSE (clickControlByName (host, "sine"));
    // Enabled again so that the next refusal can only come from the button being hidden.
    host.sine.setEnabled (true);
    host.sine.setVisible (false);
    EXPECT_FALSE (clickControlByName (host, "sine"));
    EXPECT_FALSE (clickControlByName (host, "nothing"));
    EXPECT_EQ (clicks, 1);

    // A toggle flips and its handler runs once per click.
    auto& toggle = *host.allBindings[2]->toggle;
    int toggled = 0;
    toggle.onClick = [&] { ++toggled; };
    EXPECT_TRUE (clickControlByName (host, "spool_on"));
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (toggled, 1);
    EXPECT_TRUE (clickControlByName (host, "spool_on"));
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (toggled, 2);

    // hold flips without its handler and applies the hold.
    int holdClicks = 0;
    host.hold.onClick = [&] { ++holdClicks; };
    EXPECT_TRUE (clickControlByName (host, "hold"));
    EXPECT_TRUE (host.hold.getToggleState());
    EXPECT_EQ (holdClicks, 0);
    EXPECT_EQ (host.log.joinIntoString (","), "hold on");
}

TEST (ControlLookup, PointsTheCursorAimsAt)
{
    FakeRecorderHost host;
    // The button is at (10, 10) and 60 by 24, so its centre is (10 + 30, 10 + 12). The knob below
    // starts at (100, 200): half its width gives x 130, and half of 76 - 16 gives y 230.
    EXPECT_EQ (controlCentre (host, "sine", {}), juce::Point<float> (40.0f, 22.0f));
    EXPECT_EQ (controlCentre (host, "nothing", { 7.0f, 8.0f }), juce::Point<float> (7.0f, 8.0f));
    // A knob: the middle above its 16-pixel text box.
    EXPECT_EQ (sliderThumbPoint (*host.allBindings[0]->slider), juce::Point<float> (130.0f, 230.0f));
    // A linear slider: the value's position along it.
    host.master.setValue (0.5);
    const auto thumb = sliderThumbPoint (host.master);
    // getPositionOfValue counts from the slider's own left edge, so its x of 300 is added; y is 10
    // + 24 / 2.
    EXPECT_EQ (thumb.y, 22.0f);
    EXPECT_NEAR (thumb.x, 300.0f + host.master.getPositionOfValue (0.5), 0.01);
}

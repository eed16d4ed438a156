// The automation lanes on a fake host, following a piano roll's time axis: choosing and
// remembering lanes, points added, dragged and deleted by mouse with their undo steps, the
// tempo lane, value texts, adding and removing lanes, and painting by pixels.
#include <gtest/gtest.h>
#include "editors/AutomationView.h"
#include "tests/editors/EditorRig.h"

namespace
{
// A piano roll above the lanes, both 800 px wide in one parent, as on the page.
struct LaneRig
{
    FakeHost fake;
    juce::Component parent;
    PianoRoll roll { &fake.host };
    AutomationView lanes { &fake.host };
    MouseDriver mouse { lanes };
    std::vector<std::pair<int, juce::String>> added;

    explicit LaneRig (bool withTimeline = true)
    {
        parent.setSize (800, 550);
        parent.addAndMakeVisible (roll);
        parent.addAndMakeVisible (lanes);
        roll.setBounds (0, 0, 800, 400);
        lanes.setBounds (0, 400, 800, 150);
        roll.pixelsPerBeat = 40.0;
        if (withTimeline)
            lanes.timeline = [this] { return static_cast<TimelineView*> (&roll); };
        lanes.laneAdded = [this] (int t, juce::String& key) { added.emplace_back (t, key); };
        fake.host.trackName = [] (int t) { return "Track " + juce::String (t + 1); };
    }

    AutomationLane& lane (int track, int i) { return fake.song.lanes[(size_t) track][(size_t) i]; }
    void addLane (int track, const juce::String& key, std::vector<AutomationPoint> points = {})
    {
        fake.song.lanes[(size_t) track].push_back ({ key, std::move (points) });
    }
    float x (double beat) const { return lanes.xForBeat (beat); }
    // The y at a fraction of the lane area's height from its bottom.
    float y (double fraction) const
    {
        const auto a = lanes.laneArea();
        return a.getBottom() - (float) fraction * a.getHeight();
    }
    juce::Point<float> pointOf (const AutomationLane& l, int i)
    {
        return { x (l.points[(size_t) i].time), lanes.yForValue (l.points[(size_t) i].value) };
    }
    static juce::ModifierKeys alt()
    {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    }
};

const AutomatableParameter& row (const char* key)
{
    return *findAutomatableParameter (key);
}
} // namespace

TEST (AutomationView, ValueTexts)
{
    struct Case { const char* key; double value; const char* text; };
    const Case cases[] = {
        { "@tempo", 120.0, "120.0 bpm" }, { "dist_on", 1.0, "on" },         { "dist_on", 0.0, "off" },
        { "cutoff", 20.0 * std::sqrt (1000.0), "632 Hz" },                  { "cutoff", 2000.0, "2.0 kHz" },
        { "pan", -0.3, "30% L" },          { "pan", 0.004, "centre" },      { "pan", 0.5, "50% R" },
        { "volume", 0.5, "0.50" },         { "vibamount", 100.0, "100.0" }, { "eq_low", -24.0, "-24.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AutomationView::valueText (row (c.key), c.value), c.text) << c.key << " " << c.value;
}

TEST (AutomationView, ClickAddsASnappedPointAtTheHeightsValue)
{
    LaneRig rig;
    rig.addLane (0, "volume");
    rig.lanes.refreshLanes();
    EXPECT_EQ (rig.lanes.laneChooser.getText(), "Volume");
    EXPECT_EQ (rig.lanes.titleLabel.getText(), "Automation: Track 1");
    EXPECT_FLOAT_EQ (rig.lanes.laneArea().getX(), rig.roll.headerWidth());

    rig.mouse.click ({ rig.x (2.1), rig.y (0.5) });
    ASSERT_EQ (rig.lane (0, 0).points.size(), 1u);
    EXPECT_DOUBLE_EQ (rig.lane (0, 0).points[0].time, 2.0);
    EXPECT_NEAR (rig.lane (0, 0).points[0].value, 0.5f, 1e-6);
    EXPECT_EQ (rig.fake.befores, 1);
    EXPECT_EQ (rig.fake.afters, 1);
    EXPECT_TRUE (rig.fake.undo.back().lanes[0][0].points.empty());

    rig.mouse.click ({ rig.x (3.1), rig.y (0.25) }, LaneRig::alt());
    EXPECT_NEAR (rig.lane (0, 0).points[1].time, 3.1, 1e-6);

    // Outside the lane area (and its 6 px margin) nothing happens.
    rig.mouse.click ({ rig.x (5.0), rig.lanes.laneArea().getY() - 8.0f });
    EXPECT_EQ (rig.fake.befores, 2);
}

TEST (AutomationView, HeightMapsByTheRowsScale)
{
    LaneRig rig;
    rig.addLane (0, "cutoff");
    rig.addLane (0, "dist_on");
    rig.lanes.refreshLanes();
    EXPECT_NEAR (rig.lanes.valueAtY (rig.y (0.5)), 632.46, 0.01);
    EXPECT_NEAR (rig.lanes.yForValue (20.0 * std::sqrt (1000.0)), rig.y (0.5), 1e-3);
    EXPECT_FLOAT_EQ (rig.lanes.yForValue (5.0), rig.y (0.0));   // below the minimum, at the bottom

    // An on/off lane only ever holds 0 or 1.
    rig.lanes.showLane ("dist_on");
    rig.mouse.click ({ rig.x (1), rig.y (0.7) });
    rig.mouse.click ({ rig.x (2), rig.y (0.3) });
    const auto& points = rig.lane (0, 1).points;
    ASSERT_EQ (points.size(), 2u);
    EXPECT_EQ (points[0].value, 1.0f);
    EXPECT_EQ (points[1].value, 0.0f);
}

TEST (AutomationView, DraggingAPointPastItsNeighbourReordersInOneUndoStep)
{
    LaneRig rig;
    rig.addLane (0, "volume", { { 1.0, 0.2f }, { 2.0, 0.4f }, { 3.0, 0.6f } });
    rig.lanes.refreshLanes();
    rig.mouse.press (rig.pointOf (rig.lane (0, 0), 0));
    EXPECT_EQ (rig.lanes.dragPoint, 0);
    rig.mouse.drag ({ rig.x (2.5), rig.y (0.9) });
    EXPECT_EQ (rig.lanes.dragPoint, 1);
    rig.mouse.drag ({ rig.x (3.5), rig.y (0.9) });
    rig.mouse.release ({ rig.x (3.5), rig.y (0.9) });
    EXPECT_EQ (rig.lanes.dragPoint, -1);
    const auto& p = rig.lane (0, 0).points;
    ASSERT_EQ (p.size(), 3u);
    EXPECT_DOUBLE_EQ (p[0].time, 2.0);
    EXPECT_DOUBLE_EQ (p[1].time, 3.0);
    EXPECT_DOUBLE_EQ (p[2].time, 3.5);
    EXPECT_NEAR (p[2].value, 0.9f, 1e-6);
    EXPECT_EQ (rig.fake.befores, 1);
    EXPECT_EQ (rig.fake.afters, 2);

    // The right button and a double-click each delete the point under the mouse.
    rig.mouse.click (rig.pointOf (rig.lane (0, 0), 2), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (p.size(), 2u);
    rig.lanes.mouseDoubleClick (rig.mouse.event (rig.pointOf (rig.lane (0, 0), 0), {}));
    ASSERT_EQ (p.size(), 1u);
    EXPECT_DOUBLE_EQ (p[0].time, 3.0);
    EXPECT_EQ (rig.fake.befores, 3);
    // A right-click on no point changes nothing and pushes no undo.
    rig.mouse.click ({ rig.x (8), rig.y (0.1) }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rig.fake.befores, 3);
}

TEST (AutomationView, TheTempoLaneKeepsAPointAtZeroAndClampsTheTempo)
{
    LaneRig rig;
    rig.fake.song.bpm = 100.0;
    rig.fake.song.tempos = { { 4.0, 140.0 } };
    rig.lanes.refreshLanes();
    rig.lanes.laneChooser.setSelectedId (AutomationView::tempoItemId, juce::sendNotificationSync);
    ASSERT_EQ (rig.lanes.currentLane(), &rig.lanes.tempoLane);
    ASSERT_EQ (rig.lanes.tempoLane.points.size(), 2u);

    // The first point dragged past the second: the second moves to 0 and sets the tempo.
    rig.mouse.press (rig.pointOf (rig.lanes.tempoLane, 0));
    rig.mouse.drag ({ rig.x (6.0), rig.y (1.0) });
    rig.mouse.release ({ rig.x (6.0), rig.y (1.0) });
    EXPECT_DOUBLE_EQ (rig.fake.song.bpm, 140.0);
    ASSERT_EQ (rig.fake.song.tempos.size(), 1u);
    EXPECT_DOUBLE_EQ (rig.fake.song.tempos[0].beat, 6.0);
    EXPECT_DOUBLE_EQ (rig.fake.song.tempos[0].bpm, 300.0);
    EXPECT_DOUBLE_EQ (rig.lanes.tempoLane.points[0].time, 0.0);
    EXPECT_EQ (rig.fake.befores, 1);

    EXPECT_TRUE (rig.lanes.addPoint ("@tempo", 8.0, 10.0f));   // kept in the row's range
    ASSERT_EQ (rig.fake.song.tempos.size(), 2u);
    EXPECT_EQ (rig.fake.song.tempos[1], (TempoPoint { 8.0, 40.0 }));

    // Removing the tempo lane keeps the base tempo and drops every change.
    rig.lanes.removeShownLane();
    EXPECT_TRUE (rig.fake.song.tempos.empty());
    EXPECT_DOUBLE_EQ (rig.fake.song.bpm, 140.0);
    EXPECT_EQ (rig.lanes.tempoLane.points.size(), 1u);
}

TEST (AutomationView, AddPointChecksTheKeyAndClampsTheValue)
{
    LaneRig rig;
    EXPECT_FALSE (rig.lanes.addPoint ("nonsense", 1.0, 0.5f));
    EXPECT_FALSE (rig.lanes.addPoint ("attack", 1.0, 0.5f));
    EXPECT_EQ (rig.fake.befores, 0);
    EXPECT_EQ (rig.fake.afters, 0);

    rig.fake.track = 3;
    EXPECT_TRUE (rig.lanes.addPoint ("volume", 2.37, 5.0f));
    ASSERT_EQ (rig.fake.song.lanes[3].size(), 1u);
    EXPECT_DOUBLE_EQ (rig.lane (3, 0).points[0].time, 2.37);
    EXPECT_EQ (rig.lane (3, 0).points[0].value, 1.0f);
    EXPECT_EQ (rig.added, (std::vector<std::pair<int, juce::String>> { { 3, "volume" } }));
    EXPECT_EQ (rig.lanes.laneChooser.getText(), "Volume");
    EXPECT_TRUE (rig.lanes.addPoint ("volume", 1.0, 0.3f));   // the same lane, sorted
    EXPECT_EQ (rig.fake.song.lanes[3].size(), 1u);
    EXPECT_DOUBLE_EQ (rig.lane (3, 0).points[0].time, 1.0);
    EXPECT_EQ (rig.added.size(), 1u);
    EXPECT_EQ (rig.fake.befores, 2);
}

TEST (AutomationView, LanesAddedFromTheMenuRemovedAndRememberedPerTrack)
{
    LaneRig rig;
    rig.lanes.refreshLanes();
    EXPECT_EQ (rig.lanes.laneChooser.getSelectedId(), 0);
    EXPECT_FALSE (rig.lanes.removeLaneButton.isEnabled());

    rig.lanes.addLaneFromMenu (3);   // "Filter cutoff"
    rig.lanes.addLaneFromMenu (2);   // "Pan"
    ASSERT_EQ (rig.fake.song.lanes[0].size(), 2u);
    EXPECT_EQ (rig.lane (0, 1).param, "pan");
    EXPECT_EQ (rig.lanes.laneChooser.getText(), "Pan");
    EXPECT_EQ (rig.fake.befores, 2);
    EXPECT_EQ (rig.added.size(), 2u);

    // Settings that already have a lane are greyed in the menu.
    int enabled = 0, items = 0;
    for (juce::PopupMenu::MenuItemIterator it (rig.lanes.laneMenu()); it.next();)
        if (it.getItem().itemID > 0)
        {
            ++items;
            enabled += it.getItem().isEnabled ? 1 : 0;
        }
    EXPECT_EQ (items, 28);
    EXPECT_EQ (enabled, 26);

    // Switching tracks: what the chooser shows on the track switched to, by id or text.
    auto shownOn = [&] (int track) {
        rig.fake.track = track;
        rig.lanes.refreshLanes();
        return rig.lanes.laneChooser.getSelectedId();
    };
    const auto chooseId = [&] (int id) { rig.lanes.laneChooser.setSelectedId (id, juce::sendNotificationSync); };

    EXPECT_EQ (shownOn (1), 0);                       // another track's own (no) lanes
    EXPECT_EQ (shownOn (0), 2);                       // back: the one chosen there, "Pan"
    chooseId (AutomationView::tempoItemId);
    EXPECT_EQ (shownOn (1), AutomationView::tempoItemId);   // the tempo lane follows when chosen last
    EXPECT_EQ (shownOn (0), AutomationView::tempoItemId);   // and track 0 now remembers it
    chooseId (2);
    EXPECT_EQ (shownOn (1), 0);                       // a track lane chosen last: nothing there

    // Removing a track lane falls back to the first one left.
    EXPECT_EQ (shownOn (0), 2);
    rig.lanes.removeShownLane();
    ASSERT_EQ (rig.fake.song.lanes[0].size(), 1u);
    EXPECT_EQ (rig.lanes.laneChooser.getText(), "Filter cutoff");
    EXPECT_EQ (rig.fake.befores, 3);
}

TEST (AutomationView, WithoutATimelineClicksAddPointsAtBeatZero)
{
    LaneRig rig (false);
    rig.addLane (0, "volume");
    rig.lanes.refreshLanes();
    EXPECT_FLOAT_EQ (rig.lanes.laneArea().getX(), 0.0f);
    rig.mouse.click ({ 400.0f, rig.y (0.5) });
    ASSERT_EQ (rig.lane (0, 0).points.size(), 1u);
    EXPECT_DOUBLE_EQ (rig.lane (0, 0).points[0].time, 0.0);
    const auto image = rig.lanes.createComponentSnapshot (rig.lanes.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (700, 10), juce::Colour (0xff15181c));
    EXPECT_EQ (image.getPixelAt (400, 80), juce::Colour (0xff1b1f25));   // no curve drawn
}

TEST (AutomationView, PaintsTheCurveStepsPointsAndHint)
{
    LaneRig rig;
    rig.lanes.refreshLanes();
    auto image = rig.lanes.createComponentSnapshot (rig.lanes.getLocalBounds());
    const auto a = rig.lanes.laneArea();
    int hint = 0;
    for (int x = (int) a.getX() + 8; x < (int) a.getX() + 200; ++x)
        hint += image.getPixelAt (x, (int) a.getCentreY()).getRed() > 0x60 ? 1 : 0;
    EXPECT_GT (hint, 0);

    // An on/off lane: off until beat 4, on from there, drawn as a step.
    rig.addLane (0, "dist_on", { { 0.0, 0.0f }, { 4.0, 1.0f } });
    rig.lanes.refreshLanes();
    rig.fake.playhead = 6.0;
    image = rig.lanes.createComponentSnapshot (rig.lanes.getLocalBounds());
    const auto curve = juce::Colour (0xff59c3ff);
    const int bottom = (int) rig.y (0.0), top = (int) rig.y (1.0);
    auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) < 40 && std::abs (a.getGreen() - b.getGreen()) < 40
               && std::abs (a.getBlue() - b.getBlue()) < 40;
    };
    EXPECT_TRUE (near (image.getPixelAt ((int) rig.x (2.0), bottom), curve));
    EXPECT_TRUE (near (image.getPixelAt ((int) rig.x (3.0), bottom), curve));
    EXPECT_FALSE (near (image.getPixelAt ((int) rig.x (3.0), top), curve));
    EXPECT_TRUE (near (image.getPixelAt ((int) rig.x (5.0), top), curve));
    EXPECT_TRUE (near (image.getPixelAt ((int) rig.x (4.0), (int) rig.y (0.5)), curve));   // the riser
    // The point's hollow centre, the playhead, and the filled area under the "on" stretch.
    EXPECT_EQ (image.getPixelAt ((int) rig.x (4.0), top), juce::Colour (0xff15181c));
    EXPECT_EQ (image.getPixelAt ((int) rig.x (6.0), (int) rig.y (0.5)), juce::Colour (0xffff8a3d));
    EXPECT_NE (image.getPixelAt ((int) rig.x (5.0) + 1, (int) rig.y (0.5)), juce::Colour (0xff1b1f25));
    EXPECT_EQ (image.getPixelAt ((int) rig.x (2.0) + 1, (int) rig.y (0.5)), juce::Colour (0xff1b1f25));

    // Zoomed out to several points a pixel, a lane rising from 0.2 to 0.8 is drawn column by
    // column: the fill below its height, nothing above (at its height the points' rings).
    rig.addLane (0, "volume");
    for (int i = 0; i <= 4000; ++i)
        rig.lane (0, 1).points.push_back ({ i * 0.25, 0.2f + 0.6f * (float) i / 4000.0f });
    rig.lanes.showLane ("volume");
    rig.roll.pixelsPerBeat = 1.5;
    rig.fake.playhead = 0.0;
    image = rig.lanes.createComponentSnapshot (rig.lanes.getLocalBounds());
    const double beat = 300.0;
    const int cx = (int) rig.x (beat) + 1;
    const double value = 0.2 + 0.6 * beat / 1000.0;
    const auto empty = image.getPixelAt (cx, (int) rig.y (0.98));   // the beat lines run close here
    EXPECT_NE (image.getPixelAt (cx, juce::roundToInt (rig.y (value))), empty);
    EXPECT_EQ (image.getPixelAt (cx, (int) rig.y (value + 0.1)), empty);
    EXPECT_NE (image.getPixelAt (cx, (int) rig.y (value - 0.1)), empty);
}

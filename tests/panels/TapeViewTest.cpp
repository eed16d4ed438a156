/*
 * Checks how TapeView turns a spool and its settings into status text, loop geometry, roller
 * motion and pixels. The rig feeds the view through callbacks for the spool, parameters, hold
 * state and clock, so a test changes a field and then ticks or takes a snapshot. Time moves only
 * when a test adds to `now`, which makes the roller angles predictable. The paint tests count
 * pixels near a known colour, so small drawing changes do not break them.
 */
#include <gtest/gtest.h>
#include "panels/TapeView.h"
#include "engine/spool/Spool.h"
#include "tests/panels/PanelTestSupport.h"
#include "tests/support/SpoolRecording.h"
#include <map>

namespace
{
struct TapeRig
{
    Spool spool;
    std::map<juce::String, double> params { { "spool_on", 1.0 }, { "spool_speed", 1.0 }, { "spool_damage", 1.0 },
                                            { "spool_splice", 0.3 }, { "spool_mode", 1.0 } };
    bool held = false;
    double now = 1000.0;
    TapeView view;

    TapeRig()
    {
        view.getSpool = [this] { return &spool; };
        // Indexing the map adds a missing key with 0.0, so a setting not listed above, such as
        // spool_sync, reads as 0.
        view.getParam = [this] (const juce::String& key) { return params[key]; };
        view.isHeld = [this] { return held; };
        view.clockMs = [this] { return now; };
        view.setSize (400, 260);
    }
};
} // namespace

TEST (TapeView, StatusLinesForBothModes)
{
    struct Case { double mode, sync, division, sliceMs, seconds, speed; const char* first; const char* second; };
    // Division 9 lies past the end of the list and still reads 1 bar, and 2.04 s is shown with one
    // decimal. Mode 1 ignores sync, division and slice length and shows the tape's seconds and
    // speed instead.
    const Case cases[] = {
        { 0, 1, 2, 150, 2.0, 1.0, "1/8", "slices from the last 2.0 s" },
        { 0, 1, 9, 150, 2.0, 1.0, "1 bar", "slices from the last 2.0 s" },
        { 0, 0, 2, 150, 2.04, 1.0, "150 ms", "slices from the last 2.0 s" },
        { 1, 1, 2, 150, 6.0, 0.5, "6.00 s", "of tape at 0.50x" },
    };
    for (const auto& c : cases)
    {
        const auto [first, second] = TapeView::statusLines (c.mode, c.sync, c.division, c.sliceMs, c.seconds, c.speed);
        EXPECT_EQ (first, c.first);
        EXPECT_EQ (second, c.second);
    }
}

TEST (TapeView, HeadsCloserThanAFewHundredthsArePushedApart)
{
    // The distance is a fraction of the loop and wraps: 0.941 one way is 0.059 the other way, so
    // both are too close. The limit of 0.06 itself is far enough.
    EXPECT_TRUE (TapeView::headsTooClose (0.059f));
    EXPECT_FALSE (TapeView::headsTooClose (0.06f));
    EXPECT_TRUE (TapeView::headsTooClose (0.941f));
    EXPECT_FALSE (TapeView::headsTooClose (0.5f));
}

TEST (TapeView, LoopStartsAtTheBottomMiddleAndRunsTowardsTheLeft)
{
    TapeRig rig;
    ASSERT_EQ (rig.view.getLoopPoints().size(), 1024u);
    const auto start = rig.view.pointAt (0.0f);
    // Margins of 22 at the sides and 26 above and below leave 356 x 208 of the 400 x 260 view,
    // which puts the start at about (200, 234).
    EXPECT_NEAR (start.x, 22.0f + (400 - 44) / 2.0f, 1.0f);
    EXPECT_NEAR (start.y, 26.0f + (260 - 52), 0.5f);
    EXPECT_LT (rig.view.pointAt (0.05f).x, start.x);             // clockwise on screen: to the left
    EXPECT_EQ (rig.view.pointAt (-0.25f), rig.view.pointAt (0.75f));   // phases wrap
    EXPECT_NEAR (rig.view.normalAt (0.0f).y, 1.0f, 1e-3f);       // outward at the bottom: down
    EXPECT_NEAR (rig.view.getRollerSize(), 0.035f * 356.0f, 1e-4f);
    // A roller size is 12.46 here, and the first centre lies 1.8 sizes, about 22.4, in from the
    // margins: near (44.4, 48.4).
    EXPECT_EQ (rig.view.getRollerCentres()[0], juce::Point<float> (22.0f + 1.8f * rig.view.getRollerSize(), 26.0f + 1.8f * rig.view.getRollerSize()));
}

TEST (TapeView, RollersTurnWithSpeedWhileOnAndAtMostATenthOfASecondPerTick)
{
    TapeRig rig;
    rig.params["spool_on"] = 0.0;
    rig.view.tick();
    rig.now += 500.0;
    rig.view.tick();
    EXPECT_EQ (rig.view.getSpinAngle(), 0.0f);   // off: still

    rig.params["spool_on"] = 1.0;
    // Five steps of 100 ms, since a single step of 500 ms would be cut to 0.1 s and turn the
    // rollers by only 0.2 rad.
    for (int i = 0; i < 5; ++i)
    {
        rig.now += 100.0;
        rig.view.tick();
    }
    EXPECT_NEAR (rig.view.getSpinAngle(), 1.0f, 1e-4f);   // 2 rad/s at speed 1 for 0.5 s

    rig.now += 5000.0;
    rig.view.tick();
    EXPECT_NEAR (rig.view.getSpinAngle(), 1.2f, 1e-4f);   // a long gap counts as 0.1 s
}

TEST (TapeView, PaintsTheStatesItIsIn)
{
    TapeView bare;
    bare.setSize (300, 200);
    {
        // The loop points are made when the view gets a size, so this one has none.
        TapeView unlaid;   // never laid out: the background only
        EXPECT_TRUE (unlaid.getLoopPoints().empty());
    }

    TapeRig rig;
    const juce::Colour tape (0xff4a3423), record (0xffe05a5a), grey (0xff8c94a3);
    const auto bottom = juce::Rectangle<int> (0, 200, 400, 60);

    // On, but no tape yet: threading, the tape at half strength, no heads.
    const juce::Colour halfTape = juce::Colour (0xff23272e).interpolatedWith (tape, 128.0f / 255.0f);
    auto image = paneltest::snapshot (rig.view);
    EXPECT_GT (paneltest::countNear (image, halfTape, bottom, 3), 100);
    EXPECT_EQ (paneltest::countNear (image, tape, bottom, 3), 0);
    EXPECT_EQ (paneltest::countNear (image, record, bottom, 10), 0);

    // The sample rate is given before the tape is made. From here on the view has a tape to show
    // and draws the heads.
    rig.spool.prepare (48000.0);
    rig.spool.ensureTape();
    image = paneltest::snapshot (rig.view);
    EXPECT_GT (paneltest::countNear (image, tape, bottom, 3), 100);     // running: full strength
    EXPECT_GT (paneltest::countNear (image, record, bottom, 10), 30);   // the REC head
    rig.held = true;
    image = paneltest::snapshot (rig.view);
    EXPECT_EQ (paneltest::countNear (image, record, bottom, 10), 0);
    EXPECT_GT (paneltest::countNear (image, grey, bottom, 10), 30);     // grey and labelled HOLD

    rig.params["spool_on"] = 0.0;
    image = paneltest::snapshot (rig.view);
    EXPECT_EQ (paneltest::countNear (image, tape, bottom, 3), 0);       // half strength when off
    EXPECT_GT (paneltest::countNear (image, halfTape, bottom, 3), 100);
}

TEST (TapeView, RecordedLevelsAndDropoutsMarkTheTape)
{
    TapeRig rig;
    recordPulsingTone (rig.spool, 2.0, 1.0f);
    const juce::Colour level (0xffe8a85a);
    const auto whole = rig.view.getLocalBounds();
    auto image = paneltest::snapshot (rig.view);
    // The wide tolerance also takes in shades blended from the level colour. The count is kept as
    // the measure for the next picture.
    const int marked = paneltest::countNear (image, level, whole, 40);
    EXPECT_GT (marked, 150);

    rig.params["spool_damage"] = 0.0;   // dropouts hidden, levels stay
    image = paneltest::snapshot (rig.view);
    EXPECT_GT (paneltest::countNear (image, level, whole, 40), marked / 2);

    rig.params["spool_mode"] = 0.0;
    rig.params["spool_sync"] = 1.0;
    rig.params["spool_division"] = 3.0;
    EXPECT_EQ (TapeView::statusLines (0, 1, 3, 150, 2, 1).first, "1/4");
}

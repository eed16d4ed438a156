// The step grid and the automation lanes on the Sequencer page: shown by "Steps" and
// "Automation" by the page's rule, laid out in the view area, and editing the window's
// song with its undo through the page's editor host.
#include <gtest/gtest.h>
#include "model/EffectParamKeys.h"
#include "tests/editors/EditorRig.h"
#include "tests/pages/PageRig.h"

namespace
{
void click (juce::Button& b)
{
    b.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// A page with a one-bar pattern open on the piano roll side.
struct PatternPage : PageUnderTest
{
    PatternPage() : PageUnderTest (1000, 640)
    {
        Pattern pattern;
        pattern.id = 3;
        pattern.name = "Beat";
        pattern.length = 4.0;
        pattern.swing = 0.25;
        rig.song.patterns.push_back (pattern);
        page->editorHost.openPatternId = 3;
        page->refreshTrackNotesList();
    }
    Pattern& pattern() { return rig.song.patterns[0]; }
};
} // namespace

TEST (SequencerPageViews, StepsShowTheOpenPatternAsAGridThatEditsTheSongWithOneUndoStepAClick)
{
    PatternPage page;
    auto& p = *page.page;
    ASSERT_TRUE (p.stepsButton.isEnabled());
    click (p.stepsButton);
    EXPECT_TRUE (p.stepsShown);
    EXPECT_EQ (p.shownView(), &p.stepGridView);
    EXPECT_TRUE (p.stepGridView.isVisible());
    EXPECT_FALSE (p.pianoRoll.isVisible());
    EXPECT_EQ (p.stepGridView.getBounds(), p.viewArea);
    EXPECT_DOUBLE_EQ (p.stepGridView.swing.getValue(), 25.0);
    EXPECT_EQ (p.stepGridView.stepCount(), 16);

    // The lanes give way to the grid even with "Automation" on.
    click (p.automationButton);
    EXPECT_TRUE (p.automationShown);
    EXPECT_FALSE (p.automationView.isVisible());
    EXPECT_TRUE (p.lanesArea.isEmpty());
    EXPECT_EQ (p.stepGridView.getHeight(), p.viewArea.getHeight());

    // A click on a cell writes a note into the pattern as one undo step, then publishes.
    MouseDriver mouse { p.stepGridView };
    const int publishes = page.rig.publishes;
    mouse.click (p.stepGridView.cellCentre (0, 2));
    ASSERT_EQ (page.pattern().notes.size(), 1u);
    EXPECT_DOUBLE_EQ (page.pattern().notes[0].start, 0.5);
    EXPECT_EQ (page.rig.undo.size(), 1u);
    EXPECT_GT (page.rig.publishes, publishes);
    page.rig.stepSongHistory (false);
    EXPECT_TRUE (page.pattern().notes.empty());

    // "Steps" off: the piano roll comes back with the lanes under it.
    click (p.stepsButton);
    EXPECT_EQ (p.shownView(), &p.pianoRoll);
    EXPECT_TRUE (p.automationView.isVisible());
    EXPECT_FALSE (p.lanesArea.isEmpty());
    EXPECT_EQ (p.pianoRoll.getBottom() + 2, p.lanesArea.getY());
    EXPECT_EQ (p.automationView.getBounds(), p.lanesArea);

    // "Steps" while the arrangement is shown goes back to the piano roll side.
    click (p.viewButton);
    ASSERT_TRUE (p.arrangementShown);
    click (p.stepsButton);
    EXPECT_FALSE (p.arrangementShown);
    EXPECT_EQ (p.shownView(), &p.stepGridView);

    // Without a pattern open the piano roll stays, whatever "Steps" says.
    p.editorHost.openPatternId = 0;
    p.refreshTrackNotesList();
    EXPECT_TRUE (p.stepsShown);
    EXPECT_EQ (p.shownView(), &p.pianoRoll);
    EXPECT_TRUE (p.automationView.isVisible());
}

TEST (SequencerPageViews, TheLanesFollowTheShownTimelineAndAddPointsOnTheEditedTrack)
{
    PageUnderTest page (1000, 640);
    auto& p = *page.page;
    auto& rig = page.rig;
    rig.edited = 2;
    setEffectParam (rig.layers[2].effects, "delay_on", 0.0);
    click (p.automationButton);
    ASSERT_TRUE (p.automationView.isVisible());

    // Beats line up with the piano roll above, then with the arrangement.
    EXPECT_FLOAT_EQ (p.automationView.laneArea().getX(), p.pianoRoll.headerWidth());
    EXPECT_NEAR (p.automationView.xForBeat (4.0), p.pianoRoll.xAtBeat (4.0), 0.5);
    click (p.viewButton);
    EXPECT_FLOAT_EQ (p.automationView.laneArea().getX(), p.arrangeView.headerWidth());
    EXPECT_NEAR (p.automationView.xForBeat (4.0), p.arrangeView.xAtBeat (4.0), 0.5);

    // A point of a new lane: one undo step, and the delay it moves is switched on.
    EXPECT_TRUE (p.automationView.addPoint ("delay_feedback", 2.0, 0.5f));
    ASSERT_EQ (rig.song.lanes[2].size(), 1u);
    EXPECT_EQ (rig.song.lanes[2][0].param, "delay_feedback");
    EXPECT_EQ (rig.undo.size(), 1u);
    EXPECT_EQ (getEffectParam (rig.layers[2].effects, "delay_on"), 1.0);
    EXPECT_FALSE (p.automationView.addPoint ("nonsense", 1.0, 0.5f));
    EXPECT_EQ (rig.undo.size(), 1u);

    // A click in the lane adds a point at the beat under the mouse, snapped to the grid.
    MouseDriver mouse { p.automationView };
    const auto lane = p.automationView.laneArea();
    mouse.click ({ p.automationView.xForBeat (6.1), lane.getCentreY() });
    ASSERT_EQ (rig.song.lanes[2][0].points.size(), 2u);
    EXPECT_DOUBLE_EQ (rig.song.lanes[2][0].points[1].time, 6.0);
    EXPECT_EQ (rig.undo.size(), 2u);

    // Another edited track shows its own lanes: none yet.
    rig.edited = 1;
    p.refreshTransport();
    EXPECT_EQ (p.automationView.currentLane(), nullptr);
    rig.edited = 2;
    p.refreshTransport();
    ASSERT_NE (p.automationView.currentLane(), nullptr);
    EXPECT_EQ (p.automationView.currentLane()->param, "delay_feedback");
}

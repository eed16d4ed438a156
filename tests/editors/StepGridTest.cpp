// The step grid on a fake host: step counts, rows, cells set, cleared and accented by
// mouse with one undo step per gesture, the swing slider, and its painting by pixels.
#include <gtest/gtest.h>
#include "editors/StepGrid.h"
#include "editors/TrackColours.h"
#include "tests/editors/EditorRig.h"
#include "tests/app/MessagePump.h"

namespace
{
struct GridRig
{
    FakeHost fake;
    StepGrid grid { &fake.host };
    MouseDriver mouse { grid };

    explicit GridRig (double length = 4.0, int width = 800)
    {
        Pattern p;
        p.id = 7;
        p.name = "Beat";
        p.length = length;
        fake.song.patterns.push_back (p);
        fake.host.openPatternId = 7;
        grid.isDrumTrack = [this] (int) { return fake.drums; };
        grid.setSize (width, 500);
    }

    std::vector<Note>& notes() { return findPattern (fake.song, 7)->notes; }
    void addNote (int pitch, double start, float velocity = 0.8f)
    {
        Note n;
        n.pitch = pitch;
        n.start = start;
        n.length = 0.25;
        n.velocity = velocity;
        notes().push_back (n);
    }
    juce::Point<float> at (int row, int step) const { return grid.cellCentre (row, step); }
};
} // namespace

TEST (StepGrid, StepCountFollowsLengthAndGrid)
{
    struct Case { double length; double gridStep; int steps; };
    const Case cases[] = { { 4, 0.25, 16 }, { 4, 1.0 / 3.0, 12 }, { 100, 0.25, 256 }, { 0.1, 0.25, 1 }, { 0.001, 0.25, 1 } };
    for (const auto& c : cases)
    {
        GridRig rig (c.length);
        rig.fake.host.gridStep = c.gridStep;
        EXPECT_EQ (rig.grid.stepCount(), c.steps) << c.length << " at " << c.gridStep;
    }
    GridRig rig;
    rig.fake.host.openPatternId = 99;
    EXPECT_EQ (rig.grid.stepCount(), 0);
}

TEST (StepGrid, RowsSpanTheNotesOrShowTheKit)
{
    GridRig rig;
    auto rows = rig.grid.rows();
    ASSERT_EQ (rows.size(), 13u);
    EXPECT_EQ (rows.front().pitch, 72);
    EXPECT_EQ (rows.back().name, "C4");

    rig.addNote (62, 0);
    rig.addNote (81, 1);
    rows = rig.grid.rows();
    EXPECT_EQ (rows.front().pitch, 81);
    EXPECT_EQ (rows.front().name, "A5");
    EXPECT_EQ (rows.back().pitch, 60);
    EXPECT_EQ (rig.grid.rowOfKey (61), 20);
    EXPECT_EQ (rig.grid.rows()[20].name, "C#4");

    rig.fake.drums = true;
    rig.addNote (80, 2);
    rows = rig.grid.rows();
    ASSERT_EQ (rows.size(), 16u);   // 13 kit rows, then 62, 81 and 80 in note order
    EXPECT_EQ (rows[0].name, "Crash");
    EXPECT_EQ (rows[10].name, "Kick");
    EXPECT_EQ (rows[15].pitch, 80);
    EXPECT_EQ (rows[15].name, "Note 80");
    EXPECT_EQ (rig.grid.rowOfKey (36), 10);
    EXPECT_EQ (rig.grid.rowOfKey (100), -1);
}

TEST (StepGrid, CellsAndTheirNotes)
{
    GridRig rig;   // 16 steps over 672 px: 42 px cells
    EXPECT_FLOAT_EQ (rig.grid.cellWidth(), 42.0f);
    int row = -1, step = -1;
    EXPECT_TRUE (rig.grid.cellAt ({ 120.0f + 42.0f * 3 + 1, 26.0f + 26.0f * 2 + 1 }, row, step));
    EXPECT_EQ (row, 2);
    EXPECT_EQ (step, 3);
    EXPECT_FALSE (rig.grid.cellAt ({ 119.0f, 100.0f }, row, step));
    EXPECT_FALSE (rig.grid.cellAt ({ 300.0f, 25.0f }, row, step));
    EXPECT_FALSE (rig.grid.cellAt ({ 120.0f + 42.0f * 16 + 1, 30.0f }, row, step));
    EXPECT_FALSE (rig.grid.cellAt ({ 300.0f, 26.0f + 26.0f * 13 + 1 }, row, step));

    // A start a hair before a boundary belongs to the later step; the length plays no part.
    const int c4 = rig.grid.rowOfKey (60);
    rig.addNote (60, 0.5 - 1e-7);
    rig.addNote (60, 0.75 - 2e-6);
    EXPECT_EQ (rig.grid.findNote (c4, 2), 0);
    EXPECT_EQ (rig.grid.findNote (c4, 1), -1);
    EXPECT_EQ (rig.grid.findNote (c4, 3), -1);
    EXPECT_EQ (rig.grid.findNote (c4 - 1, 2), -1);

    // With 50 steps in 600 px the cells keep their 12 px minimum, running past the edge.
    GridRig narrow (12.5, 600);
    EXPECT_EQ (narrow.grid.stepCount(), 50);
    EXPECT_FLOAT_EQ (narrow.grid.cellWidth(), 12.0f);
    EXPECT_GT (narrow.grid.cellCentre (0, 40).x, 600.0f);
}

TEST (StepGrid, DragLightsARowInOneUndoStepAndDragFromALitCellClears)
{
    GridRig rig;
    const int row = rig.grid.rowOfKey (64);
    rig.mouse.press (rig.at (row, 0));
    for (int s = 1; s < 8; ++s)
        rig.mouse.drag (rig.at (row, s));
    rig.mouse.drag (rig.at (row, 7));   // the same cell again changes nothing
    rig.mouse.release (rig.at (row, 7));
    ASSERT_EQ (rig.notes().size(), 8u);
    EXPECT_EQ (rig.fake.befores, 1);
    EXPECT_EQ (rig.fake.afters, 8);
    for (int s = 0; s < 8; ++s)
    {
        const auto& n = rig.notes()[(size_t) s];
        EXPECT_EQ (n.pitch, 64);
        EXPECT_DOUBLE_EQ (n.start, 0.25 * s);
        EXPECT_DOUBLE_EQ (n.length, 0.25);
        EXPECT_FLOAT_EQ (n.velocity, 0.8f);
    }
    EXPECT_TRUE (findPattern (rig.fake.undo.back(), 7)->notes.empty());

    // Pressing on a lit cell clears along the drag, again as one step, keeping the order.
    rig.mouse.press (rig.at (row, 2));
    rig.mouse.drag (rig.at (row, 3));
    rig.mouse.drag (rig.at (row, 4));
    rig.mouse.release (rig.at (row, 4));
    EXPECT_EQ (rig.fake.befores, 2);
    ASSERT_EQ (rig.notes().size(), 5u);
    EXPECT_DOUBLE_EQ (rig.notes()[2].start, 1.25);

    // The right button clears; a press off the cells does nothing.
    rig.mouse.click (rig.at (row, 0), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rig.notes().size(), 4u);
    rig.mouse.click ({ 50.0f, 100.0f });
    EXPECT_EQ (rig.fake.befores, 3);

    // Grid drawn notes auditioned: on now, off 150 ms later.
    EXPECT_EQ (std::get<2> (rig.fake.auditions.front()), true);
    EXPECT_FALSE (rig.fake.auditionsBalanced());
    EXPECT_TRUE (windowtest::pumpUntil ([&] { return rig.fake.auditionsBalanced(); }));
}

TEST (StepGrid, ShiftClickTogglesTheAccentOneUndoStepEach)
{
    GridRig rig;
    const int row = rig.grid.rowOfKey (67);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const float expected[] = { 1.0f, 0.8f, 1.0f };
    for (int i = 0; i < 3; ++i)
    {
        rig.mouse.press (rig.at (row, 5), shift);
        rig.mouse.drag (rig.at (row, 6));   // a Shift gesture paints nothing
        rig.mouse.release (rig.at (row, 6));
        ASSERT_EQ (rig.notes().size(), 1u);
        EXPECT_FLOAT_EQ (rig.notes()[0].velocity, expected[i]) << i;
        EXPECT_EQ (rig.fake.befores, i + 1);
    }
}

TEST (StepGrid, NothingIsEditedWithoutAnOpenPattern)
{
    GridRig rig;
    rig.fake.host.openPatternId = 0;
    rig.mouse.click ({ 200.0f, 40.0f });
    rig.grid.setCell (0, 0, true, false);
    EXPECT_EQ (rig.fake.befores, 0);
    EXPECT_TRUE (rig.notes().empty());
}

TEST (StepGrid, SwingSliderSetsThePatternsSwing)
{
    GridRig rig;
    EXPECT_EQ (rig.grid.swing.getBounds(), juce::Rectangle<int> (2, 2, 116, 22));
    rig.grid.swing.setValue (66.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (findPattern (rig.fake.song, 7)->swing, 0.66);
    EXPECT_EQ (rig.fake.afters, 1);
    EXPECT_EQ (rig.grid.swing.getTextFromValue (66.0), "66% swing");

    // Dragging it pushes the undo step first.
    MouseDriver slider (rig.grid.swing);
    slider.press ({ 10.0f, 11.0f });
    slider.drag ({ 60.0f, 11.0f });
    slider.release ({ 60.0f, 11.0f });
    EXPECT_EQ (rig.fake.befores, 1);
    EXPECT_NEAR (findPattern (rig.fake.undo.back(), 7)->swing, 0.66, 1e-9);
}

TEST (StepGrid, PaintsCellsAccentsPlayheadAndTheEmptyHint)
{
    GridRig rig;
    rig.fake.track = 2;
    const int row = rig.grid.rowOfKey (60);
    rig.addNote (60, 0.5);          // step 2, plain
    rig.addNote (60, 1.0, 1.0f);    // step 4, accented
    rig.addNote (60, 2.5);          // step 10, plain, right of the playing step
    rig.addNote (67, 0.75);         // step 3 of another row, so that rows lie between
    rig.fake.playing = true;
    rig.fake.playhead = 4.0 + 1.6;  // loops to 1.6: step 6
    auto image = rig.grid.createComponentSnapshot (rig.grid.getLocalBounds());

    auto pixel = [&] (int step, float dy = 4.0f) {
        const auto c = rig.at (row, step);
        return image.getPixelAt ((int) c.x, (int) (c.y + dy));
    };
    const auto colour = trackColour (2);
    EXPECT_EQ (pixel (2), colour.withMultipliedBrightness (0.95f));
    EXPECT_EQ (pixel (4), colour.withMultipliedBrightness (1.25f));
    EXPECT_EQ (pixel (4, -8.5f), juce::Colours::white);        // the accent strip
    EXPECT_EQ (pixel (0), juce::Colour (0xff353b45));           // beat 1, even
    EXPECT_EQ (pixel (5), juce::Colour (0xff2c3139));           // beat 2, odd
    // Right of the playing step, and on the rows below it, every cell keeps its colour.
    EXPECT_EQ (pixel (10), colour.withMultipliedBrightness (0.95f));
    EXPECT_EQ (pixel (8), juce::Colour (0xff353b45));           // beat 3, even
    EXPECT_EQ (pixel (13), juce::Colour (0xff2c3139));          // beat 4, odd
    const auto between = rig.at (rig.grid.rowOfKey (62), 1);
    EXPECT_EQ (image.getPixelAt ((int) between.x, (int) between.y + 4), juce::Colour (0xff353b45));
    EXPECT_EQ (image.getPixelAt (60, 40), juce::Colour (0xff22262d));
    EXPECT_EQ (image.getPixelAt (116, 40), juce::Colour (0xff15171b));

    // The playing step's outline brightens its edge; its neighbour's edge stays plain.
    const auto c6 = rig.at (row, 6), c7 = rig.at (row, 7);
    const auto edge6 = image.getPixelAt ((int) c6.x, (int) c6.y - 10);
    const auto edge7 = image.getPixelAt ((int) c7.x, (int) c7.y - 10);
    EXPECT_GT (edge6.getBrightness(), edge7.getBrightness() + 0.1f);

    // Painted at twice the size, the cells keep their colours.
    const auto big = rig.grid.createComponentSnapshot (rig.grid.getLocalBounds(), true, 2.0f);
    const auto c4 = rig.at (row, 4);
    EXPECT_EQ (big.getPixelAt ((int) (c4.x * 2), (int) (c4.y * 2 + 8)), colour.withMultipliedBrightness (1.25f));
    EXPECT_EQ (big.getPixelAt ((int) (c4.x * 2), (int) ((c4.y - 8.5f) * 2)), juce::Colours::white);

    rig.fake.host.openPatternId = 0;
    image = rig.grid.createComponentSnapshot (rig.grid.getLocalBounds());
    int grey = 0;
    for (int x = 200; x < 600; ++x)
        grey += image.getPixelAt (x, 250).getRed() > 0x40 ? 1 : 0;
    EXPECT_GT (grey, 0);
    EXPECT_EQ (image.getPixelAt (300, 40), juce::Colour (0xff15171b));
}

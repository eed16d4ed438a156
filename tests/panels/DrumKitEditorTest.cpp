/*
 * Checks the drum kit editor in two settings: by itself, with callbacks that log what it reports
 * and in what order, and bound to a host whose layer takes the kit and the edits. Tests of the
 * first kind build a DrumRig, act on a row or on the kit chooser, and compare the log with the
 * expected sequence. That sequence matters because the report before a change is what lets a bound
 * editor take an undo step while the old values still stand. Painting and layout are checked on
 * snapshots and bounds, without a window on the screen.
 */
#include <gtest/gtest.h>
#include "panels/DrumKitEditor.h"
#include "panels/DrumKitHost.h"
#include "engine/mix/Layer.h"
#include "engine/synth/DrumKit.h"
#include "tests/app/MessagePump.h"
#include "tests/panels/PanelTestSupport.h"

namespace
{
// The callbacks capture this, so a rig must stay where it was built. They share one log, calls,
// which is what makes the order between different callbacks visible; edits keeps the values that
// go with its "edit" entries.
struct DrumRig
{
    DrumKitEditor editor;
    juce::StringArray calls;
    std::vector<std::pair<int, DrumEdit>> edits;

    DrumRig()
    {
        editor.onBeforeChange = [this] { calls.add ("before"); };
        editor.onEdit = [this] (int key, const DrumEdit& e) { calls.add ("edit"); edits.push_back ({ key, e }); };
        editor.onKitChosen = [this] (int kit) { calls.add ("kit " + juce::String (kit)); };
        editor.onHear = [this] (int key) { calls.add ("hear " + juce::String (key)); };
        editor.setSize (560, 500);
    }
    // Searches by drum key, as keys have gaps and a row's position does not follow from its key. A
    // missing key throws, which fails the test instead of handing back a row that does not exist.
    DrumKitEditor::Row& row (int key)
    {
        for (auto& r : editor.rows)
            if (r->key == key)
                return *r;
        throw std::runtime_error ("no row");
    }
};

// Compares floats exactly on purpose: the values are set and handed on, not calculated, so a
// rounding difference would be a real change.
bool sameEdit (const DrumEdit& a, const DrumEdit& b)
{
    return a.pitch == b.pitch && a.decay == b.decay && a.tone == b.tone && a.noise == b.noise && a.brightness == b.brightness;
}
} // namespace

TEST (DrumKitEditor, RowsFollowTheKeyOrderAndStartAtTheKit)
{
    DrumRig rig;
    ASSERT_EQ (rig.editor.rows.size(), 41u);
    EXPECT_EQ (rig.editor.rows.front()->key, 36);
    EXPECT_EQ (rig.editor.rows.back()->key, 82);
    for (auto& row : rig.editor.rows)
    {
        EXPECT_TRUE (sameEdit (row->currentEdit(), DrumEdit {}));
        EXPECT_FALSE (row->resetButton.isEnabled());
        for (auto& s : row->sliders)   // every default at the middle of its travel
            EXPECT_NEAR (s.valueToProportionOfLength (s.getDoubleClickReturnValue()), 0.5, 1e-9);
    }
    // The range of 0.2 to 5 is skewed so that 1 sits in the middle: log (0.5) / log ((1 - 0.2) /
    // (5 - 0.2)) = log (0.5) / log (1 / 6), about 0.387.
    auto& length = rig.row (36).sliders[1];
    EXPECT_NEAR (length.proportionOfLengthToValue (0.0), 0.2, 1e-9);
    EXPECT_NEAR (length.proportionOfLengthToValue (1.0), 5.0, 1e-9);
    EXPECT_NEAR (length.getSkewFactor(), 0.387, 1e-3);
}

TEST (DrumKitEditor, LoadingShowsChangesAndReportsNothing)
{
    DrumRig rig;
    std::array<DrumEdit, 128> edits {};
    edits[38].pitch = 2.0f;
    edits[58].pitch = 5.0f;   // a key without a row
    rig.editor.setKitAndEdits (3, edits);
    EXPECT_TRUE (rig.calls.isEmpty());
    // Item ids are the kit number plus one, because a ComboBox keeps id 0 for "nothing selected".
    // Kit 3 is therefore id 4, and kit 7 below, which has no item, reads back as 0.
    EXPECT_EQ (rig.editor.kitChooser.getSelectedId(), 4);
    EXPECT_EQ (rig.row (38).sliders[0].getValue(), 2.0);
    EXPECT_TRUE (rig.row (38).resetButton.isEnabled());
    EXPECT_FALSE (rig.row (36).resetButton.isEnabled());

    // The changed row's name in light blue, the others in white.
    auto image = paneltest::snapshot (rig.row (38));
    EXPECT_GT (paneltest::countNear (image, juce::Colour (0xff7cc4ff), { 32, 0, 64, 30 }, 30), 5);
    image = paneltest::snapshot (rig.row (36));
    EXPECT_EQ (paneltest::countNear (image, juce::Colour (0xff7cc4ff), { 32, 0, 64, 30 }, 30), 0);

    rig.editor.setKitAndEdits (7, edits);
    EXPECT_EQ (rig.editor.kitChooser.getSelectedId(), 0);
}

TEST (DrumKitEditor, DraggingASliderReportsEveryValueAfterOneBeforeChange)
{
    DrumRig rig;
    auto& row = rig.row (36);
    auto& pitch = row.sliders[0];
    const auto centre = pitch.getLocalBounds().getCentre().toFloat();
    // The mouse press opens a drag, and that is what reports "before", a single time for the two
    // values that follow. The edits carry the whole row, not just the slider that moved.
    pitch.mouseDown (paneltest::mouseAt (pitch, centre, juce::ModifierKeys::leftButtonModifier));
    pitch.setValue (0.1, juce::sendNotificationSync);
    EXPECT_TRUE (row.resetButton.isEnabled());
    pitch.setValue (0.0, juce::sendNotificationSync);
    pitch.mouseUp (paneltest::mouseAt (pitch, centre));
    EXPECT_EQ (rig.calls, juce::StringArray ({ "before", "edit", "edit" }));
    EXPECT_EQ (rig.edits[0].first, 36);
    EXPECT_TRUE (sameEdit (rig.edits[0].second, DrumEdit { 0.1f, 1, 1, 1, 0 }));
    EXPECT_TRUE (sameEdit (rig.edits[1].second, DrumEdit {}));
    EXPECT_FALSE (row.resetButton.isEnabled());

    rig.calls.clear();
    rig.edits.clear();
    // Without a press there is no drag, so this change logs "edit" alone. The reset click is a
    // change of its own and logs "before" ahead of its edit.
    row.sliders[3].setValue (2.0, juce::sendNotificationSync);
    paneltest::click (row.resetButton);
    EXPECT_EQ (rig.calls, juce::StringArray ({ "edit", "before", "edit" }));
    EXPECT_TRUE (sameEdit (rig.edits.back().second, DrumEdit {}));
    EXPECT_FALSE (row.resetButton.isEnabled());

    rig.calls.clear();
    paneltest::click (row.hearButton);
    EXPECT_EQ (rig.calls, juce::StringArray ({ "hear 36" }));
}

TEST (DrumKitEditor, KitChoiceReportsUnlessUpdating)
{
    DrumRig rig;
    rig.editor.kitChooser.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.calls, juce::StringArray ({ "before", "kit 2" }));
    rig.calls.clear();
    rig.editor.updating = true;
    rig.editor.kitChooser.setSelectedId (1, juce::sendNotificationSync);
    rig.editor.updating = false;
    EXPECT_TRUE (rig.calls.isEmpty());
}

TEST (DrumKitEditor, RowLayoutFollowsItsWidth)
{
    DrumRig rig;
    auto& row = rig.row (36);
    // 420 px is the first width with the wide layout. There the sliders share 420 - 52 - 6 - 114 -
    // 16 = 232 px, which integer division by 5 turns into 46 each.
    row.setSize (419, 30);
    EXPECT_EQ (row.resetButton.getWidth(), 40);
    row.setSize (420, 30);
    EXPECT_EQ (row.resetButton.getWidth(), 52);
    EXPECT_EQ (row.sliders[0].getX(), 26 + 84 + 4);
    EXPECT_EQ (row.sliders[0].getWidth(), (420 - 52 - 6 - 114 - 16) / 5);
}

TEST (DrumKitEditor, BoundToAHostEditsRebuildTheLayersKitAndHearingPlaysChannel16)
{
    // keys is declared ahead of layer, which is built from it, so it is destroyed after it.
    struct Host : DrumKitHost
    {
        KeyFrequencyTable keys;
        std::unique_ptr<Layer> layer;
        juce::MidiKeyboardState state;
        juce::StringArray steps;
        Layer& editedLayer() override { return *layer; }
        void pushSoundUndo (const juce::String& n) override { steps.add (n); }
        juce::MidiKeyboardState& keyboardState() override { return state; }
    } host;
    host.layer = std::make_unique<Layer> (host.keys);
    DrumKitEditor editor;
    bindDrumKitEditor (editor, host);
    editor.setSize (560, 400);

    editor.kitChooser.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (host.layer->drumKit.load(), 1);
    editor.rows[1]->sliders[0].setValue (3.0, juce::sendNotificationSync);   // key 38
    EXPECT_EQ (host.layer->drumEdits[38].pitch, 3.0f);
    // One step for two changes: the kit choice pushed it, while the slider was set without a drag
    // and so reported no "before".
    EXPECT_EQ (host.steps, juce::StringArray ({ "drumkit" }));

    paneltest::click (editor.rows[0]->hearButton);
    EXPECT_TRUE (host.state.isNoteOn (16, 36));
    // The note is released later, from the message loop, so the test has to pump messages until it
    // ends.
    EXPECT_TRUE (windowtest::pumpUntil ([&] { return ! host.state.isNoteOn (16, 36); }));

    host.layer->drumEdits[38] = {};
    loadDrumKitEditor (editor, *host.layer);
    EXPECT_EQ (editor.kitChooser.getSelectedId(), 2);
    EXPECT_EQ (editor.rows[1]->sliders[0].getValue(), 0.0);
}

TEST (DrumKitEditor, PaintsTheColumnHeadingsOverTheSliders)
{
    DrumRig rig;
    const auto image = paneltest::snapshot (rig.editor);
    const auto slider = rig.editor.rows.front()->sliders[2].getBounds();
    // The slider's x counts from its row, so the viewport's x is added to reach the editor's
    // coordinates.
    const juce::Rectangle<int> heading (rig.editor.viewport.getX() + slider.getX(), 38, slider.getWidth(), 14);
    EXPECT_GT (paneltest::countNear (image, juce::Colour (0xff808080), heading, 30), 5);
}

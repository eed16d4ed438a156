// The layer list of the main window: picking rows, the edited layer, moving, adding,
// duplicating and removing layers with their tracks, renaming, mute, solo and Hold.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "model/LayerParamKeys.h"

namespace
{
// A window with layers of the given names, in that play order, and a note on each track.
struct LayerRig
{
    MainComponent main { false };

    explicit LayerRig (std::initializer_list<const char*> names)
    {
        main.setBounds (0, 0, 1400, 900);
        auto& engine = main.engine;
        size_t i = 0;
        for (const auto* name : names)
        {
            const int slot = i == 0 ? engine.layerOrder().front() : engine.addLayer();
            engine.layer (slot).name = name;
            main.song.notes[(size_t) slot].push_back ({});
            ++i;
        }
        main.selectLayer (engine.layerOrder().front());
    }

    std::vector<juce::String> namesInOrder() const
    {
        std::vector<juce::String> names;
        for (int slot : main.engine.layerOrder())
            names.push_back (main.engine.layer (slot).name);
        return names;
    }

    juce::StringArray shownRows() const
    {
        juce::StringArray rows;
        for (const auto& row : main.layerRowControls)
            if (row.name.isVisible())
                rows.add (row.name.getButtonText());
        return rows;
    }

    int slotOf (const juce::String& name) const
    {
        for (int slot : main.engine.layerOrder())
            if (main.engine.layer (slot).name == name)
                return slot;
        return -1;
    }

    juce::MouseEvent event (juce::Component& c, juce::Point<float> p)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                                 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), { 10.0f, 10.0f },
                                 juce::Time::getCurrentTime(), 1, false);
    }
};

const juce::ModifierKeys noKeys, ctrl (juce::ModifierKeys::ctrlModifier), shift (juce::ModifierKeys::shiftModifier);
} // namespace

TEST (LayerList, PickedLayersMoveUpAsARunAndStopAtTheTop)
{
    LayerRig rig { "Lead", "Pad", "Bass" };
    rig.main.clickLayerRow (1, noKeys);
    rig.main.clickLayerRow (2, ctrl);
    EXPECT_EQ (rig.main.pickedLayers, (std::set<int> { rig.slotOf ("Pad"), rig.slotOf ("Bass") }));
    EXPECT_EQ (rig.main.removeButton.getButtonText(), "Remove 2");

    rig.main.layerUpButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (rig.namesInOrder(), (std::vector<juce::String> { "Pad", "Bass", "Lead" }));
    EXPECT_EQ (rig.shownRows(), (juce::StringArray { "Pad", "Bass", "Lead" }));
    rig.main.movePickedLayers (-1);
    EXPECT_EQ (rig.namesInOrder(), (std::vector<juce::String> { "Pad", "Bass", "Lead" }));

    // Down takes them back below Lead, and no further.
    rig.main.movePickedLayers (1);
    rig.main.movePickedLayers (1);
    EXPECT_EQ (rig.namesInOrder(), (std::vector<juce::String> { "Lead", "Pad", "Bass" }));
}

TEST (LayerList, CtrlAndShiftClicksPickSeveralAndKeepOneEdited)
{
    LayerRig rig { "A", "B", "C", "D", "E" };
    const int a = rig.slotOf ("A"), b = rig.slotOf ("B"), d = rig.slotOf ("D");

    // Ctrl on the only picked layer keeps it picked and edited.
    rig.main.clickLayerRow (0, ctrl);
    EXPECT_EQ (rig.main.pickedLayers, (std::set<int> { a }));
    EXPECT_EQ (rig.main.currentLayer, a);

    // Shift on row 4 while row 1 is edited picks rows 1 to 4 and edits row 4.
    rig.main.clickLayerRow (1, noKeys);
    rig.main.clickLayerRow (3, shift);
    EXPECT_EQ (rig.main.pickedLayers, (std::set<int> { b, rig.slotOf ("C"), d }));
    EXPECT_EQ (rig.main.currentLayer, d);
    EXPECT_TRUE (rig.main.layerRowControls[2].name.getToggleState());
    EXPECT_FALSE (rig.main.layerRowControls[4].name.getToggleState());
    EXPECT_EQ (rig.main.layerRowControls[3].name.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff2f6fa8u);
    EXPECT_EQ (rig.main.layerRowControls[1].name.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff2a4560u);

    // Ctrl on the edited one takes it away; the lowest picked slot is edited instead.
    rig.main.clickLayerRow (3, ctrl);
    EXPECT_EQ (rig.main.pickedLayers.count (d), 0u);
    EXPECT_EQ (rig.main.currentLayer, *rig.main.pickedLayers.begin());

    // A plain click picks one again; a click on a row that is not shown does nothing.
    rig.main.clickLayerRow (4, noKeys);
    EXPECT_EQ (rig.main.pickedLayers.size(), 1u);
    rig.main.clickLayerRow (9, noKeys);
    EXPECT_EQ (rig.main.currentLayer, rig.slotOf ("E"));
}

TEST (LayerList, RemovingEveryPickedLayerLeavesTheLastWithItsTrack)
{
    LayerRig rig { "Lead", "Pad", "Bass" };
    for (int row = 0; row < 3; ++row)
        rig.main.clickLayerRow (row, ctrl);
    EXPECT_EQ (rig.main.pickedLayers.size(), 3u);
    EXPECT_FALSE (rig.main.removeButton.isEnabled());

    rig.main.pushSoundUndo ("volume");
    const int bass = rig.slotOf ("Bass");
    rig.main.removePickedLayers();
    EXPECT_EQ (rig.namesInOrder(), (std::vector<juce::String> { "Bass" }));
    EXPECT_EQ (rig.main.currentLayer, bass);
    EXPECT_EQ (rig.main.song.notes[(size_t) bass].size(), 1u);
    for (int slot = 0; slot < Song::numTracks; ++slot)
        if (slot != bass)
            EXPECT_TRUE (rig.main.song.notes[(size_t) slot].empty()) << slot;
    EXPECT_FALSE (rig.main.soundUndo.canUndo());
    EXPECT_FALSE (rig.main.soundUndoButton.isEnabled());
    rig.main.removePickedLayers();   // one layer: nothing
    EXPECT_EQ (rig.main.engine.layerOrder().size(), 1u);
}

// Layers are not part of the song: removing or duplicating one is no song-undo step, and
// no song step undone or redone afterwards brings notes back onto a layer that is gone, onto
// the next layer added in its slot, or takes a copy's notes away.
TEST (LayerList, SongUndoNeverPutsNotesOnALayerThatIsGone)
{
    LayerRig rig { "Lead", "Pad" };
    const int lead = rig.slotOf ("Lead"), pad = rig.slotOf ("Pad");
    rig.main.pushSongUndo();   // an edit of both tracks
    rig.main.song.notes[(size_t) lead].push_back ({});
    rig.main.song.notes[(size_t) pad].push_back ({});

    rig.main.clickLayerRow (1, noKeys);
    rig.main.removePickedLayers();
    EXPECT_EQ (rig.main.songHistory.undo.size(), 1u);
    rig.main.undoRedoSong (false);   // the edit undone: Lead back to one note, Pad's track stays empty
    EXPECT_EQ (rig.main.song.notes[(size_t) lead].size(), 1u);
    EXPECT_TRUE (rig.main.song.notes[(size_t) pad].empty());
    rig.main.undoRedoSong (true);
    EXPECT_TRUE (rig.main.song.notes[(size_t) pad].empty());

    // A new layer in the freed slot starts empty and stays so through undo.
    rig.main.addLayerFromList();
    ASSERT_EQ (rig.main.currentLayer, pad);
    rig.main.undoRedoSong (false);
    EXPECT_TRUE (rig.main.song.notes[(size_t) pad].empty());
    rig.main.undoRedoSong (true);

    // A duplicate keeps the notes it was made with whichever step is undone.
    rig.main.clickLayerRow (0, noKeys);
    rig.main.duplicatePickedLayers();
    const int copy = rig.slotOf ("Lead copy");
    EXPECT_EQ (rig.main.songHistory.undo.size(), 1u);
    EXPECT_EQ (rig.main.song.notes[(size_t) copy].size(), 2u);
    rig.main.undoRedoSong (false);
    EXPECT_EQ (rig.main.song.notes[(size_t) lead].size(), 1u);
    EXPECT_EQ (rig.main.song.notes[(size_t) copy].size(), 2u);
}

TEST (LayerList, DuplicatesSitBelowTheirSourcesWithCopiesOfTheirTracks)
{
    LayerRig rig { "Lead", "Pad", "Bass" };
    rig.main.clickLayerRow (0, noKeys);
    rig.main.clickLayerRow (2, ctrl);
    setLayerParam (rig.main.engine.layer (rig.slotOf ("Lead")), "cutoff", 555.0);
    rig.main.song.notes[(size_t) rig.slotOf ("Lead")].push_back ({});
    rig.main.duplicateButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (rig.namesInOrder(), (std::vector<juce::String> { "Lead", "Lead copy", "Pad", "Bass", "Bass copy" }));
    const int leadCopy = rig.slotOf ("Lead copy");
    EXPECT_EQ (rig.main.pickedLayers, (std::set<int> { leadCopy, rig.slotOf ("Bass copy") }));
    EXPECT_EQ (rig.main.currentLayer, juce::jmin (leadCopy, rig.slotOf ("Bass copy")));
    EXPECT_EQ (rig.main.song.notes[(size_t) leadCopy].size(), 2u);
    EXPECT_NEAR (getLayerParam (rig.main.engine.layer (leadCopy), "cutoff"), 555.0, 1e-3);

    // A new layer's track starts empty even when the slot held notes before.
    rig.main.song.notes[5].push_back ({});
    rig.main.addLayerButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (rig.main.currentLayer, 5);
    EXPECT_TRUE (rig.main.song.notes[5].empty());
    EXPECT_EQ (rig.main.engine.layer (5).name, "Layer 6");
}

TEST (LayerList, DraggingARowMovesOnlyThatLayer)
{
    LayerRig rig { "Lead", "Pad", "Bass" };
    auto& name = rig.main.layerRowControls[0].name;
    const auto target = rig.main.getLocalPoint (&rig.main.layerRowControls[2].name, juce::Point<int> (10, 10));
    const auto at = [&] (juce::Point<int> inMain) { return name.getLocalPoint (&rig.main, inMain).toFloat(); };

    // Less than 8 px does nothing.
    rig.main.rowDrag->mouseDown (rig.event (name, { 10.0f, 10.0f }));
    rig.main.rowDrag->mouseDrag (rig.event (name, { 10.0f, 16.0f }));
    EXPECT_EQ (rig.namesInOrder(), (std::vector<juce::String> { "Lead", "Pad", "Bass" }));
    rig.main.rowDrag->mouseDrag (rig.event (name, at (target)));
    EXPECT_EQ (rig.namesInOrder(), (std::vector<juce::String> { "Pad", "Bass", "Lead" }));
    rig.main.rowDrag->mouseUp (rig.event (name, at (target)));
    EXPECT_EQ (rig.main.currentLayer, rig.slotOf ("Lead"));
    EXPECT_EQ (rig.main.layerRowAt (-5), 0);
    EXPECT_EQ (rig.main.layerRowAt (100000), 15);
}

TEST (LayerList, RenameMuteSoloAndHold)
{
    LayerRig rig { "Lead", "Pad" };
    const int pad = rig.slotOf ("Pad");
    rig.main.clickLayerRow (1, noKeys);
    rig.main.layerNameLabel.showEditor();
    rig.main.layerNameLabel.setText ("  Strings ", juce::sendNotificationSync);
    EXPECT_EQ (rig.main.engine.layer (pad).name, "Strings");
    EXPECT_EQ (rig.main.layerRowControls[1].name.getButtonText(), "Strings");
    rig.main.layerNameLabel.setText ("   ", juce::sendNotificationSync);
    EXPECT_EQ (rig.main.engine.layer (pad).name, "Strings");
    EXPECT_EQ (rig.main.layerNameLabel.getText(), "Strings");
    ASSERT_TRUE (rig.main.soundUndo.canUndo());   // the rename is a sound step
    rig.main.undoRedoSound (false);
    EXPECT_EQ (rig.main.engine.layer (pad).name, "Pad");

    rig.main.layerRowControls[1].mute.triggerClick();
    rig.main.layerRowControls[0].solo.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (rig.main.engine.layer (pad).muted.load());
    EXPECT_TRUE (rig.main.layerRowControls[1].mute.getToggleState());
    EXPECT_TRUE (rig.main.engine.layer (rig.slotOf ("Lead")).soloed.load());

    // Hold sets all 16 slots, used or not; off clears every flag and keeps the frequency.
    rig.main.holdSlider.setValue (220.0, juce::sendNotificationSync);
    rig.main.holdToggle.setToggleState (true, juce::sendNotificationSync);
    for (int slot = 0; slot < SoundEngine::numSlots; ++slot)
    {
        EXPECT_TRUE (rig.main.engine.layer (slot).synth.holdOn.load()) << slot;
        EXPECT_DOUBLE_EQ (rig.main.engine.layer (slot).synth.holdFrequency.load(), 220.0) << slot;
    }
    rig.main.holdToggle.setToggleState (false, juce::sendNotificationSync);
    for (int slot = 0; slot < SoundEngine::numSlots; ++slot)
    {
        EXPECT_FALSE (rig.main.engine.layer (slot).synth.holdOn.load()) << slot;
        EXPECT_DOUBLE_EQ (rig.main.engine.layer (slot).synth.holdFrequency.load(), 220.0) << slot;
    }
}

// A compressor's side-chain choice lists the layers by name, in play order.
TEST (LayerList, SideChainChoicesFollowTheLayers)
{
    LayerRig rig { "Lead", "Pad" };
    auto& group = rig.main.controls.addGroupHeading (1, 0, "Compressor");
    auto& choice = rig.main.controls.addChoiceControl (group, "comp_sidechain", "Side chain", { "Its own sound" });
    rig.main.refreshLayerList();
    ASSERT_EQ (choice.comboBox->getNumItems(), 3);
    EXPECT_EQ (choice.comboBox->getItemText (1), "Lead");
    EXPECT_EQ (choice.comboBox->getItemId (2), rig.slotOf ("Pad") + 2);
    EXPECT_EQ (choice.comboBox->getSelectedId(), 1);
}

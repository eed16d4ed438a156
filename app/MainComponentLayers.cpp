// The layer list: picking, the edited layer, adding, duplicating, removing, moving,
// dragging, renaming, mute and solo, and the Hold controls.
#include "app/MainComponent.h"
#include "model/SongTracks.h"
#include <algorithm>

namespace
{
const juce::Colour editedColour (0xff2f6fa8);
const juce::Colour pickedColour (0xff2a4560);
} // namespace

// Listens to the 16 name buttons: keeps the modifiers of a press for the click that
// follows, moves the pressed row when the mouse is dragged 8 px or more, and opens the
// name editor on a double-click.
class MainComponent::RowDrag : public juce::MouseListener
{
public:
    explicit RowDrag (MainComponent& o) : owner (o) {}

    void mouseDown (const juce::MouseEvent& e) override
    {
        // A button's click handler does not receive the modifiers, so they are kept here for
        // clickLayerRow. Clearing dragged makes each press start without a row in hand.
        owner.rowPressMods = e.mods;
        dragged = -1;
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        // The distance is measured from the point of the press, so a slightly shaky click moves
        // nothing, and coming back to within 8 px leaves the row where it is.
        if (juce::roundToInt (e.getDistanceFromDragStart()) < 8)
            return;
        // The row is looked up once per drag. The buttons stay put and just change their captions
        // as layers move, so after the first move the pressed button no longer stands for the
        // dragged layer; dragged follows the layer instead.
        if (dragged < 0)
            dragged = rowOf (e.eventComponent);
        if (dragged < 0 || dragged >= (int) owner.layerRows.size())
            return;
        // The event's position is relative to the pressed button, while layerRowAt expects the
        // owner's coordinates.
        const int target = owner.layerRowAt (e.getEventRelativeTo (&owner).getPosition().y);
        if (target != dragged && target < (int) owner.layerRows.size())
        {
            // Dragging the top row of slots {4, 0, 2} to the bottom calls moveLayer (4, 2).
            // dragged then becomes 2, and refreshLayerList rebuilds layerRows, so the next mouse
            // event finds slot 4 at row 2.
            owner.engine.moveLayer (owner.layerRows[(size_t) dragged], target);
            dragged = target;
            owner.refreshLayerList();
            owner.refreshTransport();
        }
    }

    void mouseUp (const juce::MouseEvent&) override { dragged = -1; }

    // The first click of the pair has already selected the row, so the label being opened carries
    // that layer's name.
    void mouseDoubleClick (const juce::MouseEvent&) override { owner.layerNameLabel.showEditor(); }

    int dragged = -1;

private:
    MainComponent& owner;

    int rowOf (juce::Component* c) const
    {
        // Buttons are told apart by address; -1 means the event came from something other than a
        // name button.
        for (size_t r = 0; r < owner.layerRowControls.size(); ++r)
            if (&owner.layerRowControls[r].name == c)
                return (int) r;
        return -1;
    }
};

void MainComponent::wireLayerList()
{
    rowDrag = std::make_unique<RowDrag> (*this);
    for (size_t r = 0; r < layerRowControls.size(); ++r)
    {
        auto& row = layerRowControls[r];
        // The handlers keep the row's number, not its slot. Which layer the row stands for is
        // looked up in layerRows at the click, because adding, removing and moving layers changes
        // it.
        const int index = (int) r;
        row.name.setTooltip ("Click to edit it. Ctrl + click or Shift + click picks several; drag to move it up or down");
        row.name.addMouseListener (rowDrag.get(), false);
        row.name.onClick = [this, index] { clickLayerRow (index, rowPressMods); };
        row.mute.onClick = [this, index]
        {
            if (index < (int) layerRows.size())
            {
                auto& flag = engine.layer (layerRows[(size_t) index]).muted;
                flag = ! flag.load();
                refreshLayerList();
            }
        };
        row.solo.onClick = [this, index]
        {
            if (index < (int) layerRows.size())
            {
                auto& flag = engine.layer (layerRows[(size_t) index]).soloed;
                flag = ! flag.load();
                refreshLayerList();
            }
        };
    }

    layerUpButton.setTooltip ("Move the picked layers up the list");
    layerDownButton.setTooltip ("Move the picked layers down the list");
    layerUpButton.onClick = [this] { movePickedLayers (-1); };
    layerDownButton.onClick = [this] { movePickedLayers (1); };
    addLayerButton.onClick = [this] { addLayerFromList(); };
    duplicateButton.onClick = [this] { duplicatePickedLayers(); };
    removeButton.onClick = [this] { removePickedLayers(); };

    // A single click does nothing, a double-click edits, and leaving the editor keeps the typed
    // text instead of discarding it.
    layerNameLabel.setEditable (false, true, false);
    layerNameLabel.setTooltip ("Double-click to rename this layer (or double-click its name in the list)");
    // Recorded when the editor opens, while the layer still has its old name, so undo has that
    // name to go back to.
    layerNameLabel.onEditorShow = [this] { pushSoundUndo ("name"); };
    layerNameLabel.onTextChange = [this]
    {
        const auto text = layerNameLabel.getText().trim();
        // A blank name is refused and the old one shown again, without a notification that would
        // call this handler once more.
        if (text.isEmpty())
        {
            layerNameLabel.setText (engine.layer (currentLayer).name, juce::dontSendNotification);
            return;
        }
        engine.layer (currentLayer).name = text;
        refreshLayerList();
        refreshTransport();
    };

    holdToggle.onClick = [this] { setHoldFrequency(); };
    holdSlider.onValueChange = [this] { setHoldFrequency(); };
}

// Changes the edited layer: currentLayer, soundInTrack and engine.auditionLayer must move
// together, or the controls would show one layer while another is heard. Picks whose layer is no
// longer in use are dropped. With {1, 3} picked, selecting 3 keeps both, while selecting 5 leaves
// just {5}.
void MainComponent::selectLayer (int slot)
{
    slot = juce::jlimit (0, SoundEngine::numSlots - 1, slot);
    std::erase_if (pickedLayers, [this] (int picked) { return ! engine.layer (picked).inUse.load(); });
    if (pickedLayers.count (slot) == 0)
        pickedLayers = { slot };
    currentLayer = slot;
    soundInTrack = currentLayer;
    engine.auditionLayer = currentLayer;
    refreshLayerControls();
    refreshTransport();
}

void MainComponent::clickLayerRow (int row, juce::ModifierKeys mods)
{
    if (row < 0 || row >= (int) layerRows.size())
        return;
    const int slot = layerRows[(size_t) row];

    if (mods.isCtrlDown())
    {
        // Ctrl + click unpicks a layer as long as another pick remains. On the sole picked layer
        // the test fails and the lines below just select it again, so the click cannot leave
        // nothing picked.
        if (pickedLayers.count (slot) != 0 && pickedLayers.size() > 1)
        {
            pickedLayers.erase (slot);
            // Unpicking the edited layer hands the editing to the remaining pick with the lowest
            // slot number, as the set is sorted by slot and not by list order.
            if (slot == currentLayer)
            {
                currentLayer = *pickedLayers.begin();
                soundInTrack = currentLayer;
                engine.auditionLayer = currentLayer;
            }
            refreshLayerControls();
            refreshTransport();
            return;
        }
        // Inserted before selectLayer, which would otherwise find the slot unpicked and reduce the
        // picks to it alone.
        pickedLayers.insert (slot);
        selectLayer (slot);
        return;
    }

    if (mods.isShiftDown())
    {
        // Shift + click picks the run between the edited row and the clicked one, in either
        // direction: from row 4 to row 1 it picks rows 1 to 4. The clicked layer becomes the
        // edited one, so the next Shift + click measures from there.
        pickedLayers.clear();
        const auto edited = std::find (layerRows.begin(), layerRows.end(), currentLayer);
        if (edited != layerRows.end())
        {
            const int e = (int) (edited - layerRows.begin());
            for (int r = juce::jmin (e, row); r <= juce::jmax (e, row); ++r)
                pickedLayers.insert (layerRows[(size_t) r]);
        }
        else
            pickedLayers.insert (slot);
        selectLayer (slot);
        return;
    }

    pickedLayers = { slot };
    selectLayer (slot);
}

// Moves the picks one place while keeping their order among themselves; picks already against the
// edge stay. Going up, the list is walked from the top: with C and D picked in A B C D, C passes
// B, then D passes B, giving A C D B.
void MainComponent::movePickedLayers (int direction)
{
    auto order = engine.layerOrder();
    const auto picked = [this] (int slot) { return pickedLayers.count (slot) != 0; };
    if (direction < 0)
    {
        for (size_t i = 1; i < order.size(); ++i)
            if (picked (order[i]) && ! picked (order[i - 1]))
                std::swap (order[i], order[i - 1]);
    }
    else if (order.size() >= 2)
    {
        // Going down is walked from the bottom; from the top, one picked layer would be swapped
        // again at each step and end up last. The size test above matters because size() - 1 wraps
        // round to a huge index for an empty list.
        for (size_t j = order.size() - 1; j >= 1; --j)
            if (picked (order[j - 1]) && ! picked (order[j]))
                std::swap (order[j - 1], order[j]);
    }
    // The places are filled from first to last, so each move leaves the ones already settled where
    // they are.
    for (size_t i = 0; i < order.size(); ++i)
        engine.moveLayer (order[i], (int) i);
    refreshLayerList();
    refreshTransport();
}

void MainComponent::addLayerFromList()
{
    const int slot = engine.addLayer();
    // A negative slot means no layer was added, and the song and the selection stay as they are.
    if (slot < 0)
        return;
    // The slot may have belonged to an earlier layer, so its track is emptied in the song and
    // settled in the undo steps before the new layer is shown; old notes must not turn up on it.
    clearTrack (song, slot);
    settleTrackInHistory (songHistory, song, slot);
    publishSong();
    selectLayer (slot);
}

void MainComponent::duplicatePickedLayers()
{
    // Layers are not part of the song, so this is no song-undo step (undoing it would take
    // the copies' notes away and leave the copies); every step keeps the copies' notes.
    std::set<int> copies;
    for (int slot : engine.layerOrder())
    {
        if (pickedLayers.count (slot) == 0)
            continue;
        const int copy = engine.duplicateLayer (slot);
        // No further copy could be made. The copies so far stay, with their tracks, and become the
        // picks below.
        if (copy < 0)
            break;
        copyTrack (song, slot, copy);
        settleTrackInHistory (songHistory, song, copy);
        copies.insert (copy);
    }
    publishSong();
    if (! copies.empty())
    {
        // The picks are replaced before selectLayer, which then finds its slot among them and
        // keeps all the copies picked, ready to be moved or removed together.
        pickedLayers = copies;
        selectLayer (*copies.begin());
    }
}

void MainComponent::removePickedLayers()
{
    if (engine.layerOrder().size() < 2)
        return;
    // No song-undo step either: undoing a removal would bring the notes back onto a slot
    // that no longer holds a layer, where the next "Add layer" would wipe them. Every step
    // forgets the removed layer's track instead.
    for (int slot : engine.layerOrder())
    {
        if (pickedLayers.count (slot) == 0)
            continue;
        // Asked again before each removal so that one layer is left even if all are picked: with
        // {0, 1, 2} picked in that order, 0 and 1 go and 2 stays.
        if (engine.layerOrder().size() < 2)
            break;
        clearTrack (song, slot);
        settleTrackInHistory (songHistory, song, slot);
        engine.removeLayer (slot);
    }
    soundUndo.clear();   // its steps name layer slots
    publishSong();
    pickedLayers.clear();
    const auto order = engine.layerOrder();
    selectLayer (order.empty() ? 0 : order.front());
}

// Gives the row for a height in this component's coordinates. The 2 px below a button still belong
// to it: at y 40 and height 24, heights below 66 give that row. Anything above the list gives row
// 0 and anything below gives the last button's row, which may be hidden, so mouseDrag compares the
// answer with the number of layers.
int MainComponent::layerRowAt (int y) const
{
    for (size_t r = 0; r < layerRowControls.size(); ++r)
    {
        const auto& name = layerRowControls[r].name;
        if (y < name.getY() + name.getHeight() + 2)
            return (int) r;
    }
    return (int) layerRowControls.size() - 1;
}

void MainComponent::setHoldFrequency()
{
    // The toggle and the slider share this call, so both values are sent together. The lower limit
    // keeps a slider at zero from sending a frequency of 0.
    engine.applyHoldToLayers (juce::jmax (0.01, holdSlider.getValue()), holdToggle.getToggleState());
}

void MainComponent::refreshLayerList()
{
    // layerRows maps each row to its slot, and clicks, drags, mute and solo all read it. Whatever
    // adds, removes or reorders layers must lead here afterwards, or a row would act on the wrong
    // layer.
    layerRows = engine.layerOrder();
    const int layers = (int) layerRows.size();
    for (size_t r = 0; r < layerRowControls.size(); ++r)
    {
        auto& row = layerRowControls[r];
        const bool shown = (int) r < layers;
        for (auto* c : std::initializer_list<juce::Component*> { &row.name, &row.mute, &row.solo, &row.meter })
            c->setVisible (shown);
        if (! shown)
            continue;

        const int slot = layerRows[r];
        const auto& layer = engine.layer (slot);
        row.name.setButtonText (layer.name);
        row.name.setToggleState (slot == currentLayer || pickedLayers.count (slot) != 0, juce::dontSendNotification);
        // Edited and merely picked rows are both lit, so the colour is what tells them apart; the
        // edited layer takes the first colour even when several are picked.
        row.name.setColour (juce::TextButton::buttonOnColourId, slot == currentLayer ? editedColour : pickedColour);
        row.mute.setToggleState (layer.muted.load(), juce::dontSendNotification);
        row.solo.setToggleState (layer.soloed.load(), juce::dontSendNotification);
    }

    const int picked = (int) pickedLayers.size();
    addLayerButton.setEnabled (layers < SoundEngine::numSlots);
    duplicateButton.setEnabled (layers < SoundEngine::numSlots);
    // Off when the picks cover all the layers, since one has to stay. removePickedLayers holds to
    // the same rule by itself.
    removeButton.setEnabled (layers >= 2 && picked < layers);
    removeButton.setButtonText (picked < 2 ? juce::String ("Remove") : "Remove " + juce::String (picked));
    duplicateButton.setButtonText (picked < 2 ? juce::String ("Duplicate") : "Duplicate " + juce::String (picked));
    layerUpButton.setEnabled (layers >= 2);
    layerDownButton.setEnabled (layers >= 2);
    // Setting the text would close an open editor and lose what is being typed.
    if (! layerNameLabel.isBeingEdited())
        layerNameLabel.setText (engine.layer (currentLayer).name, juce::dontSendNotification);

    // A compressor's side chain may listen to any layer: its choices follow the layers.
    for (const auto& binding : controls.bindings())
    {
        if (binding->key != "comp_sidechain" || binding->comboBox == nullptr)
            continue;
        auto& box = *binding->comboBox;
        // Cleared and filled without notifications, so rebuilding the list is not mistaken for the
        // user choosing another side chain.
        box.clear (juce::dontSendNotification);
        box.addItem ("Its own sound", 1);
        for (int slot : layerRows)
            if (engine.layer (slot).name.isNotEmpty())
                box.addItem (engine.layer (slot).name, slot + 2);
        // The parameter is 0 for the layer's own sound and slot + 1 for another layer, and ids are
        // one higher because a combo box reserves 0. Slot 3 is therefore parameter 4 and id 5,
        // matching the slot + 2 above. A value whose layer is not listed leaves the box without a
        // selection.
        box.setSelectedId ((int) std::lround (controls.getBoundParameter (*binding)) + 1, juce::dontSendNotification);
    }
    choiceTextsChanged();
    refreshMixer();

    // The keyboard's caption counts the layers and names the edited one.
    sequencer.refreshKeyPlayButton();
}

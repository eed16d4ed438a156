// The pattern side of the Sequencer page: the pattern list and its buttons, the pattern
// length, the menus of a pattern and of a pattern block, and the rename dialog.
#include "pages/SequencerPage.h"
#include "model/SongEditing.h"
#include "pages/PatternBars.h"
#include "pages/PatternMenus.h"
#include <limits>

// Connects the pattern row's controls and the editor host's callbacks to this page. The controls
// act on the open pattern, while the host callbacks let the views ask for a pattern, a list
// refresh or a block menu by id or index.
void SequencerPage::bindPatternRow()
{
    patternBox.onChange = [this]
    {
        // List ids are the pattern id plus 1, because id 1 is the "Track notes" entry. Choosing
        // item 8 opens pattern 7; item 1, or 0 for no selection, opens the track's own notes.
        const int id = patternBox.getSelectedId();
        openPattern (id > 1 ? id - 1 : 0);
    };
    newPatternButton.onClick = [this] { newPattern(); };
    makePatternButton.onClick = [this] { makePatternClicked(); };
    placeButton.onClick = [this] { placeToggled(); };
    patternMenuButton.onClick = [this] { showPatternMenu(); };
    patternBarsSlider.onValueChange = [this] { patternBarsChanged(); };

    auto& e = editorHost;
    // The track is selected first, so the piano roll side comes up on the block's track.
    // openPattern refreshes while arrangementShown may still be true, so the refresh after
    // clearing it is what switches the view.
    e.openPatternOnTrack = [this] (int patternId, int track)
    {
        host.selectEditedLayer (track);
        openPattern (patternId);
        arrangementShown = false;
        refreshPatternViews();
    };
    e.patternsChanged = [this] { refreshTrackNotesList(); };
    // Lighter than the page's own openPattern: an unknown id leaves the open pattern as it is
    // instead of going back to the track notes, and neither the song nor the transport is
    // refreshed here.
    e.openPattern = [this] (int patternId)
    {
        if (findPattern (host.currentSong(), patternId) == nullptr || patternId == editorHost.openPatternId)
            return;
        editorHost.openPatternId = patternId;
        // While Place is on, the pattern to place follows the open one, so a click in the
        // arrangement puts down what the list shows.
        if (placeButton.getToggleState())
            editorHost.patternToPlace = patternId;
        // The piano roll's selection named notes of what it showed before.
        pianoRoll.selection.clear();
        refreshTrackNotesList();
    };
    e.showBlockMenu = [this] (int track, int blockIndex, juce::Point<int> screenPosition)
    {
        showPatternBlockMenu (track, blockIndex, screenPosition);
    };
}

// The full refresh after a change of pattern or view. The list goes first because it drops ids
// whose patterns are gone, before the song is published and the transport follows.
void SequencerPage::refreshPatternViews()
{
    refreshTrackNotesList();
    host.publishSong();
    refreshTransport();
}

// To be called after another song is loaded. The ids are zeroed here because the new song may use
// the same number for a different pattern, which the existence check in refreshTrackNotesList
// would let through.
void SequencerPage::songReplaced()
{
    editorHost.openPatternId = 0;
    editorHost.patternToPlace = 0;
    arrangeView.selectedBlocks.clear();
    arrangeView.selectedNotes.clear();
    arrangeView.selectedClips.clear();
    pianoRoll.selection.clear();
    for (auto* view : { static_cast<TimelineView*> (&pianoRoll), static_cast<TimelineView*> (&arrangeView) })
        view->showSongFromStart();
    refreshTrackNotesList();
}

// Opens a pattern in the piano roll; 0 or an id the song doesn't have means the track's own notes.
// It refreshes the views even when the id stays the same, which applyPatternAction relies on after
// its edits.
void SequencerPage::openPattern (int patternId)
{
    if (findPattern (host.currentSong(), patternId) == nullptr)
        patternId = 0;
    // Compared before the id is overwritten, so that reopening the same pattern keeps the note
    // selection.
    const bool changed = patternId != editorHost.openPatternId;
    editorHost.openPatternId = patternId;
    if (placeButton.getToggleState())
        editorHost.patternToPlace = patternId;
    if (changed)
    {
        pianoRoll.selection.clear();
        pianoRoll.repaint();
    }
    refreshPatternViews();
}

// Brings the list, the buttons and the views in line with the song. It rebuilds the whole list
// each time, so it can be called after any edit, and it corrects stale ids before anything below
// uses them.
void SequencerPage::refreshTrackNotesList()
{
    const auto& song = host.currentSong();

    // "Track notes", then every named pattern under its id + 1.
    patternBox.clear (juce::dontSendNotification);
    patternBox.addItem ("Track notes", 1);
    // Unnamed patterns stay out of the list. An id of 0 or less would clash with the "Track notes"
    // entry or fall below it, and the largest int is refused because adding 1 would overflow.
    for (const auto& p : song.patterns)
        if (p.name.isNotEmpty() && p.id > 0 && p.id < std::numeric_limits<int>::max())
            patternBox.addItem (p.name, p.id + 1);

    // The ids may name patterns an edit or an undo took away.
    if (findPattern (song, editorHost.openPatternId) == nullptr)
        editorHost.openPatternId = 0;
    if (findPattern (song, editorHost.patternToPlace) == nullptr)
        editorHost.patternToPlace = 0;
    const auto* open = findPattern (song, editorHost.openPatternId);
    // Must not notify: patternBox.onChange calls openPattern, which comes back here through
    // refreshPatternViews.
    patternBox.setSelectedId (open != nullptr ? open->id + 1 : 1, juce::dontSendNotification);

    for (auto* c : std::initializer_list<juce::Component*> { &placeButton, &patternMenuButton, &patternBarsSlider })
        c->setEnabled (open != nullptr);
    stepsButton.setEnabled (open != nullptr && stepGrid != nullptr);
    refreshPatternBars();
    // With no pattern open there is nothing to place, so the switch goes off too. It is set
    // silently, which skips placeToggled, so patternToPlace is cleared by hand.
    if (open == nullptr && placeButton.getToggleState())
    {
        placeButton.setToggleState (false, juce::dontSendNotification);
        editorHost.patternToPlace = 0;
    }

    // The views, the "Steps" toggle, the grid's swing and the lanes.
    refreshShownView();

    // The arrangement and the step grid may be null, for example before setStepGrid has been
    // called, so each is checked.
    for (auto* view : std::initializer_list<juce::Component*> { &pianoRoll, arrangement, stepGrid })
        if (view != nullptr)
            view->repaint();
}

// Shows the open pattern's length in bars: 8 beats at 4 beats per bar gives 2. With no pattern
// open the slider keeps its last value. Setting it silently matters, as a notified change would
// come back into patternBarsChanged.
void SequencerPage::refreshPatternBars()
{
    const auto& song = host.currentSong();
    if (const auto* p = findPattern (song, editorHost.openPatternId))
        setSliderSilently (patternBarsSlider, p->length / juce::jmax (1, song.beatsPerBar));
}

//==============================================================================
void SequencerPage::newPattern()
{
    // The undo step begins before the song is touched, here and in the other edits below, so that
    // undo returns to the state without the change.
    host.songEditBegins();
    auto& song = host.currentSong();
    // The pattern starts without a name and one bar long, at least 1 beat even if beatsPerBar is
    // 0.
    const int id = addPattern (song, {}, juce::jmax (1, song.beatsPerBar));
    refreshTrackNotesList();
    openPattern (id);
    arrangementShown = false;
    refreshPatternViews();
}

// The view itself makes the pattern, by being handed the same Ctrl + P key press a user would
// type. Only when no view takes the key does the message below explain what is missing.
void SequencerPage::makePatternClicked()
{
    if (forwardKeyToSequencerView (juce::KeyPress ('p', juce::ModifierKeys::ctrlModifier, 'p')))
        return;
    const bool patternOpen = ! arrangementShown && findPattern (host.currentSong(), editorHost.openPatternId) != nullptr;
    juce::AlertWindow::showMessageBoxAsync (
        juce::MessageBoxIconType::InfoIcon, "Make pattern",
        patternOpen ? "A pattern is open in the piano roll, so its notes are a pattern already. Pick the track's own notes "
                      "in the pattern list first, then select some notes."
                    : "Select some notes first (click a note, Shift + click for more, or Shift + drag a box), then Make "
                      "pattern.");
}

// Switching on arms the open pattern and brings up the arrangement, where it is placed. Switching
// off disarms it but leaves the shown view alone.
void SequencerPage::placeToggled()
{
    const bool on = placeButton.getToggleState();
    editorHost.patternToPlace = on ? editorHost.openPatternId : 0;
    if (on && ! arrangementShown)
    {
        arrangementShown = true;
        refreshPatternViews();
    }
}

// Turns the slider's new bar count into a length in beats. patternBarsAfterChange gets both the
// old and the new count and decides the result: at 4 beats per bar, a result of 3 bars makes 12
// beats.
void SequencerPage::patternBarsChanged()
{
    auto& song = host.currentSong();
    const auto* p = findPattern (song, editorHost.openPatternId);
    if (p == nullptr)
        return;
    const double perBar = juce::jmax (1, song.beatsPerBar);
    const double length = perBar * patternBarsAfterChange (p->length / perBar, patternBarsSlider.getValue());
    // When the length comes out the same, the slider is put back to the real value and no undo
    // step is made.
    if (std::abs (length - p->length) < 1e-9)
    {
        refreshPatternBars();
        return;
    }
    host.songEditBegins();
    // Notes past the new end stay in the pattern, for a later longer length.
    findPattern (song, editorHost.openPatternId)->length = length;
    host.publishSong();
    refreshTransport();
    refreshPatternBars();
    if (stepGrid != nullptr)
        stepGrid->repaint();
}

//==============================================================================
void SequencerPage::showPatternMenu()
{
    const int id = editorHost.openPatternId;
    if (findPattern (host.currentSong(), id) == nullptr)
        return;
    // The menu is asynchronous, so the page may be gone when it closes. The id is captured now, so
    // the choice applies to the pattern the menu was opened for, even if another is open by then.
    juce::Component::SafePointer<SequencerPage> safe (this);
    patternMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&patternMenuButton),
                                 [safe, id] (int item)
                                 {
                                     if (safe != nullptr)
                                         safe->applyPatternAction (id, item);
                                 });
}

// Item 0 means the menu was dismissed. The pattern is looked up again because it may have been
// removed while the menu was open.
void SequencerPage::applyPatternAction (int patternId, int item)
{
    auto& song = host.currentSong();
    if (item == 0 || findPattern (song, patternId) == nullptr)
        return;
    switch (item)
    {
        // No undo step begins here: renamePattern starts one once a new name is confirmed, so a
        // cancelled dialog leaves none.
        case renamePatternItem:
            askPatternName (patternId);
            break;
        case copyPatternItem:
            host.songEditBegins();
            openPattern (copyPattern (song, patternId));
            break;
        case dissolvePatternItem:
        case deletePatternItem:
            host.songEditBegins();
            if (item == dissolvePatternItem)
                removePattern (song, patternId);
            else
                deletePatternAndBlocks (song, patternId);
            // The selection could still name blocks the edit has just removed. openPattern (0)
            // then shows the track's own notes and refreshes the views.
            arrangeView.selectedBlocks.clear();
            openPattern (0);
            break;
        default:
            break;
    }
}

void SequencerPage::showPatternBlockMenu (int track, int blockIndex, juce::Point<int> screenPosition)
{
    const auto& song = host.currentSong();
    auto menu = patternBlockMenu (song, track, blockIndex);
    if (menu.getNumItems() == 0)
        return;
    // Remembered so the callback can tell whether the same index still holds a block of the same
    // pattern; an edit in between may have moved other blocks into its place.
    const int patternId = song.blocks[(size_t) track][(size_t) blockIndex].patternId;
    juce::Component::SafePointer<SequencerPage> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 }),
                        [safe, track, blockIndex, patternId] (int item)
                        {
                            if (safe == nullptr || item == 0)
                                return;
                            // The song may have changed while the menu was open.
                            const auto& blocks = safe->host.currentSong().blocks[(size_t) track];
                            if (blockIndex < (int) blocks.size() && blocks[(size_t) blockIndex].patternId == patternId)
                                safe->applyPatternBlockAction (track, blockIndex, item);
                        });
}

// A negative track stands for the edited layer. Indexes, action and pattern are all checked before
// the undo step begins, so a refused call leaves no empty step.
void SequencerPage::applyPatternBlockAction (int track, int blockIndex, int action)
{
    if (track < 0)
        track = host.editedLayer();
    auto& song = host.currentSong();
    if (track < 0 || track >= Song::numTracks || blockIndex < 0 || blockIndex >= (int) song.blocks[(size_t) track].size()
        || action <= 0 || action > deleteBlockPatternItem)
        return;
    const int patternId = song.blocks[(size_t) track][(size_t) blockIndex].patternId;
    if (findPattern (song, patternId) == nullptr)
        return;

    // Opening and renaming don't edit the blocks, so they return before songEditBegins.
    if (action == openBlockItem)
    {
        editorHost.openPatternOnTrack (patternId, track);
        return;
    }
    if (action == renameBlockItem)
    {
        askPatternName (patternId);
        return;
    }
    host.songEditBegins();
    // A result other than 0 is the id of a pattern copy made by the edit. It becomes the open
    // pattern, so further note edits go to the copy.
    if (const int copy = applyPatternBlockEdit (song, track, blockIndex, action); copy != 0)
        editorHost.openPatternId = copy;
    arrangeView.selectedBlocks.clear();
    arrangeView.selectedNotes.clear();
    arrangeView.repaint();
    refreshPatternViews();
}

//==============================================================================
void SequencerPage::askPatternName (int patternId)
{
    const auto* pattern = findPattern (host.currentSong(), patternId);
    if (pattern == nullptr)
        return;
    // The final true of enterModalState has the dialog deleted once it is dismissed, so the
    // released pointer needs no owner. The callback runs before that deletion and can still read
    // the text field.
    auto* dialog = makeRenamePatternDialog (pattern->name).release();
    juce::Component::SafePointer<SequencerPage> safe (this);
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([safe, dialog, patternId] (int result)
                             {
                                 if (safe != nullptr && result == 1)
                                     safe->renamePattern (patternId, dialog->getTextEditor ("name")->getText());
                             }),
                             true);
    if (auto* field = dialog->getTextEditor ("name"))
    {
        field->grabKeyboardFocus();
        field->selectAll();
    }
}

// Trims the text and ignores an empty or unchanged name, so confirming the dialog without a change
// makes no undo step. The id is checked again because the pattern may have gone while the dialog
// was open.
void SequencerPage::renamePattern (int patternId, const juce::String& text)
{
    const auto name = text.trim();
    const auto* pattern = findPattern (host.currentSong(), patternId);
    if (name.isEmpty() || pattern == nullptr || pattern->name == name)
        return;
    host.songEditBegins();
    findPattern (host.currentSong(), patternId)->name = name;
    refreshTrackNotesList();
}

// The piano roll's note menu and the operations behind it. Each one that changes notes
// is one undo step.
#include "editors/PianoRoll.h"
#include <algorithm>
#include <cmath>
#include <map>

// Builds the menu without acting on it. Its item ids are a contract with applyNoteMenuResult,
// which works out the amounts from the numbers, so both have to change together. On a note, the
// texts describe the selection, which showNoteMenu has settled beforehand.
juce::PopupMenu PianoRoll::noteMenu (int note)
{
    juce::PopupMenu menu;
    const bool canPaste = ! host->clipboard.empty();
    if (note < 0)
    {
        menu.addItem (13, "Paste here  (Ctrl + V)", canPaste);
        menu.addItem (15, "Select all  (Ctrl + A)");
        return menu;
    }
    const auto count = selection.size();
    menu.addSectionHeader (count == 1 ? juce::String ("1 note") : juce::String ((int) count) + " notes");
    menu.addItem (10, "Copy  (Ctrl + C)");
    menu.addItem (11, "Cut  (Ctrl + X)");
    menu.addItem (12, "Duplicate after itself  (Ctrl + D)");
    menu.addItem (13, "Paste here  (Ctrl + V)", canPaste);
    menu.addSeparator();

    juce::PopupMenu up, down, velocities, strum, arpeggio;
    for (int k : { 1, 5, 6, 7, 12 })
    {
        const juce::String suffix = k == 7 ? "  (a fifth)" : k == 12 ? "  (an octave)" : "";
        // The semitones are part of the id: 107 is up seven, 207 down seven. Velocities follow the
        // same scheme, with 375 for 75 percent.
        up.addItem (100 + k, "+" + juce::String (k) + suffix);
        down.addItem (200 + k, "-" + juce::String (k) + suffix);
    }
    for (int v : { 25, 50, 75, 100 })
        velocities.addItem (300 + v, juce::String (v) + "%");
    menu.addSubMenu ("Move up", up);
    menu.addSubMenu ("Move down", down);
    menu.addSubMenu ("Velocity", velocities);

    menu.addItem (601, selectionAllSlides() ? "Make them notes again (not slides)" : "Make them slide notes");

    strum.addItem (401, "Up, a little (1/64 a note)");
    strum.addItem (402, "Up (1/32 a note)");
    strum.addItem (403, "Up, slowly (1/16 a note)");
    strum.addItem (411, "Down, a little");
    strum.addItem (412, "Down");
    strum.addItem (413, "Down, slowly");
    menu.addSubMenu ("Strum the chords", strum);
    arpeggio.addItem (501, "Up");
    arpeggio.addItem (502, "Down");
    arpeggio.addItem (503, "Up and down");
    arpeggio.addItem (504, "Random");
    menu.addSubMenu ("Arpeggiate the chords (a grid step a note)", arpeggio);
    menu.addSeparator();
    if (openPattern() == nullptr)
        menu.addItem (14, "Make a pattern of them  (Ctrl + P)");
    menu.addItem (1, "Delete  (Shift + right-click)");
    return menu;
}

void PianoRoll::showNoteMenu (const juce::MouseEvent& e, int note)
{
    // Worked out now, because the mouse will be over a menu item by the time the answer arrives.
    const double pasteBeat = std::floor (beatAtX (e.position.x) / grid() + 1e-9) * grid();
    if (note >= 0)
    {
        const std::pair<int, int> pair { currentTrack(), note };
        // A right-click outside the selection moves the selection to that note, so the menu never
        // acts on notes other than those clicked; inside it, the whole group is kept.
        if (selection.count (pair) == 0)
        {
            selection = { pair };
            repaint();
        }
    }
    // The view may be deleted while the menu is open, which turns this pointer null. A result of 0
    // means the menu was closed without a choice.
    juce::Component::SafePointer<PianoRoll> safe (this);
    noteMenu (note).showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safe, pasteBeat] (int result) {
        if (safe != nullptr && result != 0)
            safe->applyNoteMenuResult (result, pasteBeat);
    });
}

void PianoRoll::applyNoteMenuResult (int result, double pasteBeat)
{
    if (result == 1)
        deleteSelection (selection);
    else if (result == 10)
        copySelection (selection);
    else if (result == 11)
    {
        // Copying has to come first, while the selection still points at the notes.
        copySelection (selection);
        deleteSelection (selection);
    }
    else if (result == 12)
        selection = duplicateSelection (selection);
    else if (result == 13)
        selection = pasteAt (pasteBeat, currentTrack());
    else if (result == 14)
        makePatternOfSelection();
    else if (result == 15)
        selection = allEditedNotes();
    else if (result >= 100 && result <= 199)
        transposeSelection (result - 100);
    else if (result >= 200 && result <= 299)
        transposeSelection (200 - result);
    else if (result >= 300 && result <= 400)
        setSelectionVelocity ((float) (result - 300) / 100.0f);
    else if (result >= 401 && result <= 499)
    {
        // The last digit sets the speed and the tens the direction: 412 strums down by 0.125 beats
        // a note, 401 up by 0.0625.
        const int kind = result % 10;
        strumChords (kind == 1 ? 0.0625 : kind == 2 ? 0.125 : 0.25, result < 410);
    }
    else if (result == 601)
        toggleSlides();
    else if (result >= 500 && result <= 600)
        arpeggiateChords (result - 501);
    refreshView();
}

// ---- Operations -----------------------------------------------------------------------

void PianoRoll::transposeSelection (int semitones)
{
    moveSelectedNotes (selection, 0.0, semitones);
    refreshView();
}

void PianoRoll::setSelectionVelocity (float v)
{
    if (selection.empty())
        return;
    host->beforeEdit();
    // Sets one absolute velocity for all, unlike a velocity drag, which keeps their differences.
    // Pairs that no longer lead to a note are passed over.
    for (const auto& pair : selection)
        if (auto* n = noteOf (pair))
            n->velocity = juce::jlimit (0.01f, 1.0f, v);
    host->afterEdit();
    refreshView();
}

bool PianoRoll::selectionAllSlides()
{
    // One ordinary note is enough for false; an empty selection gives true, so toggleSlides leaves
    // before asking.
    for (const auto& pair : selection)
        if (auto* n = noteOf (pair); n != nullptr && ! n->slide)
            return false;
    return true;
}

void PianoRoll::toggleSlides()
{
    if (selection.empty())
        return;
    // Decided once before the loop, as the answer would change while notes are being switched. A
    // mixed selection becomes all slides, and only a second call turns it back.
    const bool allSlide = selectionAllSlides();
    host->beforeEdit();
    for (const auto& pair : selection)
        if (auto* n = noteOf (pair))
            n->slide = ! allSlide;
    host->afterEdit();
    refreshView();
}

// The selected notes grouped into chords: notes whose starts agree to the thousandth of a
// beat, chords in order of start, each listing its notes in selection order.
std::vector<std::vector<int>> PianoRoll::selectedChords()
{
    auto& notes = editedNotes();
    std::map<long long, std::vector<int>> byStart;
    // Starts of 1.9996 and 2.0004 both round to the key 2000 and form one chord. The map keeps its
    // keys sorted, which gives the order of the chords.
    for (const auto& pair : selection)
        if (pair.second >= 0 && pair.second < (int) notes.size())
            byStart[std::llround (notes[(size_t) pair.second].start * 1000.0)].push_back (pair.second);
    std::vector<std::vector<int>> chords;
    for (auto& [key, indices] : byStart)
        chords.push_back (std::move (indices));
    return chords;
}

void PianoRoll::strumChords (double step, bool up)
{
    if (selection.empty())
        return;
    host->beforeEdit();
    auto& notes = editedNotes();
    // The chords are grouped once, before any start is moved, so a strummed note cannot end up in
    // a later chord. Each chord is a copy that can be sorted freely.
    for (auto chord : selectedChords())
    {
        if (chord.size() < 2)
            continue;
        std::stable_sort (chord.begin(), chord.end(), [&notes, up] (int a, int b) {
            return up ? notes[(size_t) a].pitch < notes[(size_t) b].pitch : notes[(size_t) a].pitch > notes[(size_t) b].pitch;
        });
        for (size_t k = 0; k < chord.size(); ++k)
        {
            auto& n = notes[(size_t) chord[k]];
            // Ends stay in place while starts move: three notes at beat 4, one beat long, with a
            // step of 0.125 start at 4, 4.125 and 4.25 and last 1, 0.875 and 0.75. Only a note
            // pushed to or past its end goes beyond it, with the minimum length of 0.02.
            const double end = n.start + n.length;
            n.start += (double) k * step;
            n.length = juce::jmax (0.02, end - n.start);
        }
    }
    host->afterEdit();
    updateScrollRange();
    repaint();
}

void PianoRoll::arpeggiateChords (int mode)
{
    if (selection.empty())
        return;
    host->beforeEdit();
    auto& notes = editedNotes();
    const double g = grid();
    // The 48-bit generator of java.util.Random, started from a fixed state so that the
    // same notes always give the same random run.
    juce::uint64 state = 12345;
    auto nextPick = [&state] (int count) {
        state = (state * 0x5DEECE66DULL + 11) & ((1ULL << 48) - 1);
        // Scales the upper 32 bits of the state to 0 up to count - 1: half of the range with a
        // count of 3 gives 1.
        return (int) (((juce::uint64) count * (state >> 16)) >> 32);
    };

    std::vector<Note> made;
    std::vector<int> removed;
    for (const auto& chord : selectedChords())
    {
        std::vector<int> sorted = chord;
        std::stable_sort (sorted.begin(), sorted.end(),
                          [&notes] (int a, int b) { return notes[(size_t) a].pitch < notes[(size_t) b].pitch; });
        // The run lasts until the longest note of the chord ends.
        double end = 0.0;
        for (int i : sorted)
            end = juce::jmax (end, notes[(size_t) i].start + notes[(size_t) i].length);

        std::vector<int> order = sorted;
        if (mode == 1)
            std::reverse (order.begin(), order.end());
        else if (mode == 2)
            for (int k = (int) sorted.size() - 2; k >= 1; --k)
                order.push_back (sorted[(size_t) k]);

        double t = notes[(size_t) sorted.front()].start;
        // One note for each grid step, cut at the end: a chord of 0.9 beats on a grid of 0.25
        // gives three full notes and one of 0.15. The small tolerance stops rounding in t from
        // adding a sliver at the end.
        for (size_t k = 0; t < end - 1e-6; ++k, t += g)
        {
            const int chosen = mode == 3 ? sorted[(size_t) nextPick ((int) sorted.size())] : order[k % order.size()];
            // A copy, so velocity and slide come from the chord note it stands for.
            Note n = notes[(size_t) chosen];
            n.start = t;
            n.length = juce::jmin (end - t, g);
            made.push_back (n);
        }
        // Only noted here, since erasing now would shift the indices that the remaining chords
        // still use.
        removed.insert (removed.end(), chord.begin(), chord.end());
    }

    // Highest index first, so each erase leaves the positions still to come untouched.
    std::sort (removed.begin(), removed.end(), std::greater<int>());
    for (int index : removed)
        notes.erase (notes.begin() + index);
    // The old indices are stale after erasing. The new notes go to the end of the list and become
    // the selection, ready for another operation.
    selection.clear();
    const int track = currentTrack();
    for (const auto& n : made)
    {
        notes.push_back (n);
        selection.insert ({ track, (int) notes.size() - 1 });
    }
    host->afterEdit();
    updateScrollRange();
    repaint();
}

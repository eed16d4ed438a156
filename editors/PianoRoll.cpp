/*
 * Turns mouse and key input into edits of one note list: the open pattern's if there is one, else
 * the current track's. A press chooses a drag mode and records the selected notes as they were;
 * each drag event recomputes the notes from those records, and the release ends the gesture. The
 * undoPushed flag keeps a whole drag to one beforeEdit, and the notes are fetched again after that
 * call. The selection holds pairs of track and note index, so it is cleared whenever erasing
 * shifts the indices.
 */
#include "editors/PianoRoll.h"
#include <cmath>
#include "model/ChordsAndScales.h"
#include "model/SongEditing.h"

PianoRoll::PianoRoll (EditorHost* h) : TimelineView (h) {}

PianoRoll::~PianoRoll()
{
    // A note held by a press must not sound on after the view is gone.
    stopAudition();
}

// ---- What is edited -------------------------------------------------------------------

Pattern* PianoRoll::openPattern() const
{
    // Looked up by id on each call instead of being kept, so no pointer is held across an edit. An
    // id of 0 means that no pattern is open.
    return host->openPatternId != 0 ? findPattern (*host->song, host->openPatternId) : nullptr;
}

int PianoRoll::currentTrack() const
{
    // Falls back to track 0 when the host gives no callback, and clamps the answer so it can index
    // the tracks.
    return juce::jlimit (0, Song::numTracks - 1, host->currentTrack ? host->currentTrack() : 0);
}

bool PianoRoll::isDrumTrackNow() const
{
    return host->isDrumTrack && host->isDrumTrack (currentTrack());
}

std::vector<Note>& PianoRoll::notesFor (int track)
{
    // An open pattern wins whatever track is asked for, so the track number has no effect until
    // the pattern is closed.
    if (auto* pattern = openPattern())
        return pattern->notes;
    return TimelineView::notesFor (track);
}

std::vector<Note>& PianoRoll::editedNotes()
{
    return notesFor (currentTrack());
}

void PianoRoll::growToCover (double beat)
{
    if (auto* pattern = openPattern())
    {
        const double bpb = beatsPerBar();
        // Grows in whole bars and never shrinks: with 4 beats to a bar, beat 4.5 gives a length of
        // 8. The small subtraction keeps a beat that lies on a bar line, give or take rounding,
        // from adding an extra bar.
        pattern->length = juce::jmax (pattern->length, std::ceil (beat / bpb - 1e-9) * bpb);
        return;
    }
    TimelineView::growToCover (beat);
}

bool PianoRoll::getLoop (double& start, double& end)
{
    if (const auto* p = openPattern())
    {
        // An empty or reversed range stands for the whole pattern. A range of 2 to 12 in a pattern
        // of 8 beats is reported as 2 to 8, and one that starts at or past the end starts from 0
        // instead. The return value says whether looping is on, and the range is filled in either
        // way.
        const bool hasRange = p->loopEnd > p->loopStart + 1e-6;
        start = hasRange && p->loopStart < p->length ? p->loopStart : 0.0;
        end = hasRange ? juce::jmin (p->loopEnd, p->length) : p->length;
        return p->loop;
    }
    return TimelineView::getLoop (start, end);
}

void PianoRoll::setLoop (double a, double b)
{
    const double lo = juce::jmin (a, b), hi = juce::jmax (a, b);
    if (auto* p = openPattern())
    {
        // Has to come before the clamping below, which would otherwise cut the new range off at
        // the old pattern length.
        growToCover (hi);
        p->loop = true;
        p->loopStart = lo < 0 ? 0.0 : juce::jmin (p->length, lo);
        p->loopEnd = hi < 0 ? 0.0 : juce::jmin (p->length, hi);
        return;
    }
    TimelineView::setLoop (lo, hi);
}

float PianoRoll::headerWidth() const
{
    return isDrumTrackNow() ? 104.0f : 64.0f;
}

// ---- Geometry -------------------------------------------------------------------------

int PianoRoll::pitchAtY (float y) const
{
    // With topPitch 84 and rows of 13 pixels, a point 30 pixels below the ruler is in row 2, pitch
    // 82. floor matters above the first row, where a plain cast would round towards zero and give
    // topPitch again instead of the pitch above it.
    return juce::jlimit (0, 127, topPitch - (int) std::floor ((y - rulerHeight) / rowHeight));
}

juce::Rectangle<float> PianoRoll::noteBounds (const Note& n) const
{
    // A note is at least 3 pixels wide, so a very short one can still be seen and hit at low zoom.
    // The height is 2 pixels less than the row, which leaves a gap between neighbouring rows.
    return { (float) xAtBeat (n.start), (float) (topPitch - n.pitch) * rowHeight + 21.0f,
             (float) juce::jmax (pixelsPerBeat * n.length, 3.0), rowHeight - 2.0f };
}

int PianoRoll::noteAt (juce::Point<float> p)
{
    const auto& notes = editedNotes();
    // Searched from the back, so that where notes overlap the one added last is found.
    for (int i = (int) notes.size() - 1; i >= 0; --i)
        if (noteBounds (notes[(size_t) i]).contains (p))
            return i;
    return -1;
}

PianoRoll::HitZone PianoRoll::hitZoneAt (int index, juce::Point<float> p)
{
    const auto& notes = editedNotes();
    if (index < 0 || index >= (int) notes.size())
        return noZone;
    const auto r = noteBounds (notes[(size_t) index]);
    if (! r.contains (p))
        return noZone;
    // The resize zone is 40 percent of the width but at most 7 pixels: 4 on a note 10 pixels wide,
    // 7 on one of 40. It is tested before the velocity strip, so the top right corner resizes.
    if (p.x > r.getRight() - juce::jmin (0.4f * r.getWidth(), 7.0f))
        return rightEdge;
    // Narrow notes have no velocity strip, which leaves them room to be grabbed for moving.
    if (p.y < r.getY() + juce::jmax (0.3f * r.getHeight(), 3.0f) && r.getWidth() > 10.0f)
        return velocityStrip;
    return body;
}

juce::Point<float> PianoRoll::pointAt (int pitch, double beat) const
{
    // The reverse of pitchAtY and beatAtX: the middle of the row, 2 pixels in from the beat, so
    // the point falls inside even a note of the minimum width.
    return { (float) xAtBeat (beat) + 2.0f, (float) (topPitch - pitch) * rowHeight + rulerHeight + rowHeight / 2.0f };
}

// ---- Adding notes ---------------------------------------------------------------------

int PianoRoll::addNote (int pitch, double start, double length, float velocity)
{
    // Must come before the reference is taken and the note is added, so the undo step holds the
    // list without it.
    host->beforeEdit();
    auto& notes = editedNotes();
    Note n;
    n.pitch = juce::jlimit (0, 127, pitch);
    n.start = juce::jmax (0.0, start);
    n.length = juce::jmax (0.01, length);
    n.velocity = velocity;
    notes.push_back (n);
    growToCover (start + length);
    host->afterEdit();
    const int index = (int) notes.size() - 1;
    // The new note replaces the selection, which lets addChordNotes add its notes to it and a
    // following drag resize them together.
    selection = { { currentTrack(), index } };
    updateScrollRange();
    repaint();
    return index;
}

void PianoRoll::addChordNotes (int index)
{
    // Takes no undo step of its own: it is called straight after addNote and belongs to that step.
    // Drum tracks and a chord type of 0 or less leave the single note alone.
    auto& notes = editedNotes();
    if (host->chordType <= 0 || index < 0 || index >= (int) notes.size() || isDrumTrackNow())
        return;
    // Collected in full before anything is appended, because push_back may move the list and with
    // it the note passed in here.
    const auto extra = chordNotesFor (song(), notes[(size_t) index], host->chordType);
    for (const auto& n : extra)
    {
        notes.push_back (n);
        selection.insert ({ currentTrack(), (int) notes.size() - 1 });
    }
    host->afterEdit();
    updateScrollRange();
    repaint();
}

void PianoRoll::setNoteLength (int index, double length)
{
    auto& notes = editedNotes();
    if (index < 0 || index >= (int) notes.size())
        return;
    auto& n = notes[(size_t) index];
    n.length = juce::jmax (0.01, length);
    growToCover (n.start + n.length);
    // The next note placed by a plain click takes this length.
    host->nextNoteLength = length;
    host->afterEdit();
    updateScrollRange();
    repaint();
}

Selection PianoRoll::allEditedNotes()
{
    Selection all;
    const int track = currentTrack();
    const int count = (int) editedNotes().size();
    for (int i = 0; i < count; ++i)
        all.insert (all.end(), { track, i });
    // Indices rise through the loop, so the end is the right insertion hint for each pair.
    return all;
}

// ---- Vertical view --------------------------------------------------------------------

int PianoRoll::visibleRows() const
{
    // Counts whole rows only. A very small view can give zero or less, which is why callers raise
    // the result to at least 1 or test it first.
    return (int) (((float) getHeight() - 32.0f) / rowHeight);
}

int PianoRoll::minTopPitch() const
{
    const int rows = visibleRows();
    // The lowest topPitch that still puts pitch 0 on the last whole row: 30 rows give 29. The cap
    // at 127 keeps the limits in scrollVertically in order when more rows fit than there are
    // pitches.
    return rows < 2 ? 0 : juce::jmin (127, rows - 1);
}

void PianoRoll::scrollVertically (float d)
{
    // Only the direction of the wheel counts; each event moves three rows.
    topPitch = juce::jlimit (minTopPitch(), 127, topPitch + (d > 0 ? 3 : -3));
    repaint();
}

void PianoRoll::zoomVertically (float d)
{
    // The two factors are inverses, so a step in and a step out cancel unless a row height limit
    // was reached.
    zoomRows (d > 0 ? 1.15f : 1.0f / 1.15f);
}

void PianoRoll::zoomRows (float factor)
{
    // The middle pitch has to be read before the row height changes. With topPitch 84 and 30 rows
    // it is 69; if zooming in leaves 26 rows, centreOnPitch sets topPitch to 82 and 69 stays in
    // the middle.
    const int mid = topPitch - juce::jmax (visibleRows(), 1) / 2;
    rowHeight = juce::jlimit (minRowHeight, maxRowHeight, rowHeight * factor);
    centreOnPitch (mid);
}

void PianoRoll::centreOnPitch (int pitch)
{
    const int t = pitch + juce::jmax (visibleRows(), 1) / 2;
    topPitch = t < minTopPitch() ? minTopPitch() : juce::jmin (t, 127);
    repaint();
}

void PianoRoll::revealPitch (int pitch)
{
    // Keeps a margin of one row at both edges: with topPitch 84 and 30 rows, pitches 56 to 83
    // count as in view and cause no jump.
    if (topPitch - 1 >= pitch && pitch >= topPitch - juce::jmax (visibleRows(), 1) + 2)
        return;
    centreOnPitch (pitch);
}

// ---- Mouse ----------------------------------------------------------------------------

void PianoRoll::audition (int pitch, bool on)
{
    if (host->auditionNote)
        host->auditionNote (currentTrack(), pitch, on);
}

void PianoRoll::stopAudition()
{
    // A pitch of -1 means nothing is sounding, so this can be called at any time and sends at most
    // one note-off for each held note.
    if (auditionPitch >= 0)
        audition (auditionPitch, false);
    auditionPitch = -1;
}

void PianoRoll::updateHover (const juce::MouseEvent& e)
{
    mouseBeat = beatAtX (e.position.x);
    // The ruler and the key column cover the notes scrolled beneath them, so a note is not hovered
    // there.
    const int note = e.position.y > rulerHeight && e.position.x > headerWidth() ? noteAt (e.position) : -1;
    auto zone = hitZoneAt (note, e.position);
    // The velocity and erase tools act on the whole note, so their zone replaces the one found by
    // position.
    if (zone != noZone && host->tool == 2)
        zone = velocityStrip;
    if (zone != noZone && host->tool == 3)
        zone = eraseZone;
    // Mouse moves come often; the cursor and the picture are only touched when the note or zone
    // differs. mouseBeat is already up to date by then, as keyPressed needs it.
    if (note == hoverNote && zone == hoverZone)
        return;
    hoverNote = note;
    hoverZone = zone;
    switch (zone)
    {
        case rightEdge: setMouseCursor (juce::MouseCursor::LeftRightResizeCursor); break;
        case velocityStrip: setMouseCursor (juce::MouseCursor::UpDownResizeCursor); break;
        case eraseZone: setMouseCursor (juce::MouseCursor::CrosshairCursor); break;
        case body: setMouseCursor (juce::MouseCursor::DraggingHandCursor); break;
        case noZone: setMouseCursor (juce::MouseCursor::NormalCursor); break;
    }
    repaint();
}

void PianoRoll::mouseMove (const juce::MouseEvent& e)
{
    mouseOver = true;
    updateHover (e);
}

void PianoRoll::mouseExit (const juce::MouseEvent&)
{
    mouseOver = false;
    hoverNote = -1;
    hoverZone = noZone;
    repaint();
}

void PianoRoll::eraseNote (int index)
{
    auto& notes = editedNotes();
    if (index >= 0 && index < (int) notes.size())
        notes.erase (notes.begin() + index);
}

// Erases every note the mouse crossed since the last drag event, so a quick stroke
// misses none of the notes it passed over between two events.
void PianoRoll::eraseAlong (juce::Point<float> from, juce::Point<float> to)
{
    auto& notes = editedNotes();
    const juce::Line<float> stroke (from, to);
    std::vector<int> crossed;
    for (int i = 0; i < (int) notes.size(); ++i)
    {
        const auto r = noteBounds (notes[(size_t) i]);
        if (r.contains (to) || r.intersects (stroke))
            crossed.push_back (i);
    }
    if (crossed.empty())
        return;
    // The step is taken only once a note is really hit, so an erase stroke over empty space leaves
    // nothing to undo.
    if (! undoPushed)
    {
        host->beforeEdit();
        undoPushed = true;
    }
    // Taken again after the undo step, which shares the notes until they change.
    auto& erasing = editedNotes();
    // Indices were gathered in rising order and are erased from the highest down, so the ones
    // still waiting keep pointing at the right notes.
    for (auto it = crossed.rbegin(); it != crossed.rend(); ++it)
        erasing.erase (erasing.begin() + *it);
    selection.clear();
    host->afterEdit();
    repaint();
}

void PianoRoll::captureOrigins()
{
    noteOrigins.clear();
    auto& notes = editedNotes();
    // Copies the notes as they are at the press. Drag steps work from these copies and not from
    // the last result, so rounding does not build up and notes squeezed against a limit regain
    // their spacing when the mouse goes back.
    for (const auto& pair : selection)
        if (pair.second >= 0 && pair.second < (int) notes.size())
            noteOrigins.push_back ({ pair.second, notes[(size_t) pair.second] });
}

void PianoRoll::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    if (showBarMenu (e))
        return;
    // Repeats drag events every 40 ms while the button is held, so autoScroll keeps running when
    // the mouse rests at the edge.
    beginDragAutoRepeat (40);
    pressPoint = e.position;
    lastErasePoint = e.position;
    // Opens a new gesture: the first change that finds this false takes the undo step.
    undoPushed = false;

    if (e.position.x < headerWidth())
    {
        // A press on the key column only plays the row. dragMode stays none, so dragging from here
        // edits nothing, and mouseUp ends the sound.
        auditionPitch = pitchAtY (e.position.y);
        audition (auditionPitch, true);
        return;
    }

    const int n = noteAt (e.position);
    const bool left = e.mods.isLeftButtonDown();
    const bool right = e.mods.isRightButtonDown();
    if ((host->tool == 3 && left) || (right && e.mods.isShiftDown()))
    {
        dragMode = erase;
        if (n >= 0)
        {
            host->beforeEdit();
            eraseNote (n);
            host->afterEdit();
            // Set only when a note was erased here; otherwise eraseAlong takes the step at the
            // first note the stroke meets.
            undoPushed = true;
            selection.clear();
        }
        repaint();
        return;
    }
    if (right)
    {
        // Undecided until the mouse moves: mouseDrag turns this into erasing after more than 4
        // pixels, while a release before that opens the menu.
        dragMode = rightPress;
        menuNote = n;
        return;
    }
    if (n < 0)
    {
        // Also undecided: a drag draws a note or a selection box, and a release without one places
        // a note or clears the selection.
        dragMode = pressOnEmpty;
        return;
    }
    const std::pair<int, int> pair { currentTrack(), n };
    if (e.mods.isShiftDown())
    {
        // Shift toggles the note in the selection and leaves dragMode at none, so moving the mouse
        // afterwards does not drag it.
        if (selection.erase (pair) == 0)
            selection.insert (pair);
        repaint();
        return;
    }
    // Pressing a note outside the selection selects it alone; pressing one inside keeps the group,
    // so that all of it is dragged.
    if (selection.count (pair) == 0)
        selection = { pair };
    pressNote = n;
    pressBeat = beatAtX (e.position.x);
    pressPitch = pitchAtY (e.position.y);
    // Needs the final selection, so it comes after the selection has been settled above.
    captureOrigins();
    if (host->tool == 2)
        dragMode = velocity;
    else
        switch (hitZoneAt (n, e.position))
        {
            case rightEdge: dragMode = resize; break;
            case velocityStrip: dragMode = velocity; break;
            default: dragMode = move; break;
        }
    if (dragMode != velocity)
    {
        auditionPitch = editedNotes()[(size_t) n].pitch;
        audition (auditionPitch, true);
    }
    repaint();
}

void PianoRoll::mouseDrag (const juce::MouseEvent& e)
{
    if (dragRulerLoop (e))
        return;
    if (dragMode != none && dragMode != erase)
        autoScroll (e);

    if (dragMode == rightPress)
    {
        // Up to 4 pixels of movement still count as a click.
        if (e.position.getDistanceFrom (pressPoint) <= 4.0f)
            return;
        dragMode = erase;
        // The note under the press goes first. The same event then runs on into the erase branch
        // below, which covers the path from the press point to here.
        if (menuNote >= 0 && menuNote < (int) editedNotes().size())
        {
            host->beforeEdit();
            undoPushed = true;
            eraseNote (menuNote);
            selection.clear();
            host->afterEdit();
        }
        menuNote = -1;
    }

    if (dragMode == pressOnEmpty)
    {
        if (e.position.getDistanceFrom (pressPoint) <= 4.0f)
            return;
        if (e.mods.isShiftDown() || host->tool != 0)
            dragMode = boxSelect;
        else
        {
            const bool alt = e.mods.isAltDown();
            const double start = snapBeat (beatAtX (pressPoint.x), ! alt);
            const int pitch = pitchAtY (pressPoint.y);
            // addNote takes the undo step, so undoPushed is set below to keep dragNotes from
            // taking a second one. The length starts at one grid step, or at 0.05 beats with Alt,
            // and the resize that follows in this same event stretches it to the mouse.
            pressNote = addNote (pitch, start, alt ? 0.05 : host->gridStep, 0.8f);
            addChordNotes (pressNote);
            undoPushed = true;
            // The selection now holds the new note and its chord notes, so all of them are resized
            // together.
            captureOrigins();
            dragMode = resize;
            auditionPitch = pitch;
            audition (pitch, true);
        }
    }

    if (dragMode == boxSelect)
    {
        rubberBand = juce::Rectangle<float> (pressPoint, e.position);
        // Rebuilt on each event, so notes that the shrinking box leaves are dropped again.
        selection.clear();
        const auto& notes = editedNotes();
        const int track = currentTrack();
        if (rubberBand.getWidth() > 0 && rubberBand.getHeight() > 0)
            for (int i = 0; i < (int) notes.size(); ++i)
                if (noteBounds (notes[(size_t) i]).intersects (rubberBand))
                    selection.insert ({ track, i });
    }
    else if (dragMode == erase)
    {
        eraseAlong (lastErasePoint, e.position);
        lastErasePoint = e.position;
    }
    else if (dragMode == move || dragMode == resize || dragMode == velocity)
        dragNotes (e);
    repaint();
}

void PianoRoll::dragNotes (const juce::MouseEvent& e)
{
    if (pressNote < 0 || pressNote >= (int) editedNotes().size())
        return;
    // Taken at the first drag event and not at the press; later events of the same drag find the
    // flag set and stay in that step.
    if (! undoPushed)
    {
        host->beforeEdit();
        undoPushed = true;
    }
    // Taken after the undo step, which shares the notes until they change.
    auto& notes = editedNotes();
    const bool alt = e.mods.isAltDown();
    const double g = grid();
    auto valid = [&notes] (int index) { return index >= 0 && index < (int) notes.size(); };

    if (dragMode == velocity)
    {
        // 120 pixels cover the full range: 24 pixels up raise 0.5 to 0.7. Each note changes by the
        // same amount from its own origin, so differences within a chord last until a limit is
        // met.
        const float d = (pressPoint.y - e.position.y) / 120.0f;
        for (const auto& [index, origin] : noteOrigins)
            if (valid (index))
                notes[(size_t) index].velocity = juce::jlimit (0.01f, 1.0f, origin.velocity + d);
    }
    else if (dragMode == move)
    {
        double d = beatAtX (e.position.x) - pressBeat;
        // Snaps the distance and not the start, so notes off the grid keep their offset: with a
        // grid of 0.25, a drag of 0.3 moves a note from 0.1 to 0.35.
        if (! alt)
            d = std::round (d / g) * g;
        const int p = pitchAtY (e.position.y);
        for (const auto& [index, origin] : noteOrigins)
            if (valid (index))
            {
                auto& n = notes[(size_t) index];
                n.start = juce::jmax (0.0, origin.start + d);
                // Shifts by the rows crossed since the press: from row 60 to row 62, a note at 64
                // goes to 66.
                n.pitch = juce::jlimit (0, 127, p + origin.pitch - pressPitch);
                growToCover (n.start + n.length);
            }
        const int pitchNow = notes[(size_t) pressNote].pitch;
        // Sounds again only when the pressed note reaches a new pitch, with the old one switched
        // off first so it does not hang.
        if (pitchNow != auditionPitch)
        {
            if (auditionPitch >= 0)
                audition (auditionPitch, false);
            audition (pitchNow, true);
            auditionPitch = pitchNow;
        }
    }
    else
    {
        double l0 = notes[(size_t) pressNote].length;
        // The change is measured from the length at the press; the current length already includes
        // earlier steps of this drag.
        for (const auto& [index, origin] : noteOrigins)
            if (index == pressNote)
                l0 = origin.length;
        const double s = notes[(size_t) pressNote].start;
        const double b = beatAtX (e.position.x);
        // Without Alt the end snaps to the far side of the grid cell under the mouse, at least one
        // step after the start. With a grid of 0.25 and a note at 1, the mouse at 1.6 gives an end
        // of 1.75.
        const double newEnd = alt ? juce::jmax (b, s + 0.02) : juce::jmax (std::floor (b / g + 1e-9) * g + g, s + g);
        // The pressed note's change goes to all selected notes: if it grows from 0.25 to 0.75, one
        // of 1 beat becomes 1.5.
        const double h = newEnd - s - l0;
        for (const auto& [index, origin] : noteOrigins)
            if (valid (index))
            {
                auto& n = notes[(size_t) index];
                // A note already shorter than a grid step may keep its length, so shrinking the
                // group does not lengthen it.
                const double least = alt ? 0.02 : juce::jmin (g, origin.length);
                n.length = juce::jmax (origin.length + h, least);
                growToCover (n.start + n.length);
            }
        host->nextNoteLength = notes[(size_t) pressNote].length;
    }
    host->afterEdit();
    updateScrollRange();
}

void PianoRoll::mouseUp (const juce::MouseEvent& e)
{
    if (finishRulerClick (e))
        return;
    if (dragMode == rightPress)
    {
        dragMode = none;
        // The mode is reset before the menu opens, since the menu is asynchronous and its answer
        // comes after this gesture is over.
        showNoteMenu (e, menuNote);
        menuNote = -1;
        return;
    }
    if (dragMode == pressOnEmpty)
    {
        if (host->tool != 0)
            selection.clear();
        else
        {
            const double start = snapBeat (beatAtX (e.position.x), ! e.mods.isAltDown());
            const int pitch = pitchAtY (e.position.y);
            // A click uses the remembered length, unlike a drawn note, which starts at one grid
            // step. The sound is switched on and off at once, so auditionPitch is not involved.
            const int index = addNote (pitch, start, host->nextNoteLength, 0.8f);
            addChordNotes (index);
            audition (pitch, true);
            audition (pitch, false);
        }
    }
    stopAudition();
    dragMode = none;
    pressNote = -1;
    rubberBand = {};
    // No result of noteAt equals -2, so updateHover cannot take its early exit.
    hoverNote = -2;   // forces the hover to be worked out again
    updateHover (e);
    repaint();
}

// ---- Keys -----------------------------------------------------------------------------

bool PianoRoll::makePatternOfSelection()
{
    // Patterns are not made from within a pattern. Returning false lets keyPressed pass the key on
    // to the common handling.
    if (openPattern() != nullptr || selection.empty())
        return false;
    std::vector<int> indices;
    for (const auto& pair : selection)
        indices.push_back (pair.second);
    const int track = currentTrack();
    host->beforeEdit();
    const int id = makePatternFromNotes (song(), track, indices);
    // The indices belong to the list as it was before its notes moved to the pattern.
    selection.clear();
    host->afterEdit();
    if (host->patternsChanged)
        host->patternsChanged();
    if (id != 0 && host->openPatternOnTrack)
        host->openPatternOnTrack (id, track);
    repaint();
    return true;
}

bool PianoRoll::keyPressed (const juce::KeyPress& key)
{
    const bool ctrl = key.getModifiers().isCtrlDown();
    if (ctrl && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) == 'P'
        && makePatternOfSelection())
        return true;
    // Pastes at the mouse while it is over the view, else at the playhead, else at the start.
    const double b = mouseOver ? mouseBeat : (host->playheadBeat ? host->playheadBeat() : 0.0);
    // Rounds down to the grid: 3.9 becomes 3.75 with a step of 0.25. The tiny addition keeps a
    // beat on a grid line from slipping into the cell before it through rounding.
    const double pasteBeat = std::floor (b / grid() + 1e-9) * grid();
    if (handleCommonKeys (key, selection, [this] { return allEditedNotes(); }, currentTrack(), pasteBeat))
    {
        repaint();
        return true;
    }
    return false;
}

/*
 * Maps beats to pixels for the editors that show time from left to right, and turns ruler, wheel
 * and key input into changes of the view or the host's song. The conversions rest on viewStart and
 * pixelsPerBeat, so code that changes either then calls updateScrollRange, except the scroll bar's
 * own callback. A ruler press passes through showBarMenu, dragRulerLoop and finishRulerClick,
 * which share the rulerPress fields. Note operations run between the host's beforeEdit and
 * afterEdit and find notes by track and index, so a selection is only good until notes are erased.
 */
#include "editors/TimelineView.h"
#include <algorithm>
#include <cmath>
#include "editors/ClipTiming.h"
#include "model/SongEditing.h"

namespace
{
const juce::Colour barLineColour (0xff4a5260);
const juce::Colour beatLineColour (0xff2e343d);
const juce::Colour stepLineColour (0xff22262c);
// Black at about 35 % opacity, so grid lines drawn beneath it stay visible.
const juce::Colour pastSongShade (0x59000000);
const juce::Colour rulerColour (0xff23272e);
const juce::Colour loopColour (0x6659c3ff);
const juce::Colour barNumberColour (0xffd3d3d3);
const juce::Colour pastBarNumberColour (0x80808080);
const juce::Colour playheadColour (0xffe8833a);
const juce::Colour stoppedPlayheadColour (0xaae8833a);

// Rounds halves away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain floor
// (v + 0.5) would give -2.
double roundHalfAway (double v) { return v < 0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5); }
}

// headerWidth is pure virtual and can't be called from here, so the bar starts with an empty range
// and gets its real one from resized.
TimelineView::TimelineView (EditorHost* h) : host (h)
{
    setWantsKeyboardFocus (true);
    scrollBar.setAutoHide (false);
    scrollBar.setRangeLimits (0.0, 0.0, juce::dontSendNotification);
    scrollBar.addListener (this);
    addAndMakeVisible (scrollBar);
}

TimelineView::~TimelineView()
{
    scrollBar.removeListener (this);
}

// Start and end are filled in even when the loop is off, so callers must test the result before
// using them.
bool TimelineView::getLoop (double& start, double& end)
{
    start = song().loopStart;
    end = song().loopEnd;
    return song().loop;
}

// A ruler drag to the left passes a greater than b.
void TimelineView::setLoop (double a, double b)
{
    setSongLoop (song(), a, b);
}

void TimelineView::scrollVertically (float) {}
void TimelineView::zoomVertically (float) {}

// A track out of range is clamped, not rejected: -1 edits track 0. noteOf comes through here too,
// so even a plain read such as copySelection takes edit access.
std::vector<Note>& TimelineView::notesFor (int track)
{
    return song().notes[(size_t) juce::jlimit (0, Song::numTracks - 1, track)].edit();
}

void TimelineView::growToCover (double beat)
{
    growBarsToCover (song(), beat);
}

// The pointer leads into the track's vector, so adding or erasing notes on that track can leave it
// dangling.
Note* TimelineView::noteOf (const std::pair<int, int>& pair)
{
    auto& notes = notesFor (pair.first);
    return pair.second >= 0 && pair.second < (int) notes.size() ? &notes[(size_t) pair.second] : nullptr;
}

// ---- Geometry -------------------------------------------------------------------------

double TimelineView::xAtBeat (double beat) const
{
    // With a 100 px header, viewStart 4 and 36 px per beat, beat 6 lies at 100 + 2 * 36 = 172.
    // Beats left of the view give an x inside the header or below zero.
    return headerWidth() + (beat - viewStart) * pixelsPerBeat;
}

double TimelineView::beatAtX (double x) const
{
    // Only beat 0 is a floor here, not viewStart: an x over the header gives a beat before the
    // left edge once the view is scrolled.
    return juce::jmax (0.0, (x - headerWidth()) / pixelsPerBeat + viewStart);
}

juce::Rectangle<float> TimelineView::contentArea() const
{
    const float hw = headerWidth();
    // Each size is held at zero or more, so a component smaller than its header or ruler gets an
    // empty area, not a negative one.
    return { hw, rulerHeight, juce::jmax (0.0f, (float) getWidth() - hw),
             juce::jmax (0.0f, juce::jmax (0.0f, (float) getHeight() - rulerHeight) - scrollBarHeight) };
}

double TimelineView::snapBeat (double beat, bool snap) const
{
    // Snaps down to the line at or before the beat: 1.3 on a 0.25 grid gives 1.25. The small
    // addition catches quotients that fall just short of a whole number, as 0.3 / 0.1 does, which
    // would otherwise drop a whole step.
    return snap ? std::floor (beat / grid() + 1e-9) * grid() : beat;
}

// Negative while the component is narrower than its header; updateScrollRange clamps that before
// it reaches the bar.
double TimelineView::visibleBeats() const
{
    return ((double) getWidth() - headerWidth()) / pixelsPerBeat;
}

// ---- View control ---------------------------------------------------------------------

void TimelineView::updateScrollRange()
{
    const double visible = visibleBeats();
    const double songEnd = (song().bars + 1.0) * beatsPerBar();
    // The range ends one bar past the song or at the view's right edge, whichever is later. With 8
    // bars of 4 beats the first is 36, but a view of 20 beats from beat 40 needs 60; with less,
    // the bar would pull its thumb back and disagree with viewStart.
    const double total = juce::jmax (0.0, juce::jmax (viewStart + visible, songEnd));
    if (scrollBar.getMinimumRangeLimit() != 0.0 || scrollBar.getMaximumRangeLimit() != total)
        scrollBar.setRangeLimits (0.0, total, juce::dontSendNotification);
    // No notification is sent, as scrollBarMoved would only hand back the position just set.
    scrollBar.setCurrentRange (viewStart, juce::jmax (0.0, visible), juce::dontSendNotification);
}

void TimelineView::refreshView()
{
    updateScrollRange();
    repaint();
}

void TimelineView::scrollToStart()
{
    viewStart = 0.0;
    updateScrollRange();
    repaint();
}

void TimelineView::showSongFromStart()
{
    const double width = (double) getWidth() - headerWidth();
    const double beats = (double) juce::jmax (1, song().bars) * beatsPerBar();
    // In an 800 px time area, 32 beats fit at 25 px each; 16 beats would need 50, which is cut to
    // the starting zoom of 36. Without a usable width the starting zoom is taken.
    pixelsPerBeat = width > 0.0 ? juce::jlimit (minPixelsPerBeat, startPixelsPerBeat, width / beats) : startPixelsPerBeat;
    scrollToStart();
}

void TimelineView::zoomTimeAt (double factor, float x)
{
    // The beat must be read before the zoom changes. With a 100 px header, x 244 and 36 px per
    // beat from beat 0, it is 4; a factor of 1.25 gives 45 px, and the view start becomes 4 - 144
    // / 45 = 0.8. If that start would be negative it stops at 0 and the beat moves on screen.
    const double b = beatAtX (x);
    pixelsPerBeat = juce::jlimit (minPixelsPerBeat, maxPixelsPerBeat, pixelsPerBeat * factor);
    viewStart = juce::jmax (0.0, b - (x - headerWidth()) / pixelsPerBeat);
    updateScrollRange();
    repaint();
}

void TimelineView::keepBeatVisible (double beat)
{
    const double visible = visibleBeats();
    // Scrolling starts in the last tenth of the view and puts the beat a tenth in from the left.
    // With 20 beats visible from 0, beat 19 moves the start to 17, so a beat moving right then has
    // most of the view to cross before the next jump.
    if (beat < viewStart || beat > viewStart + 0.9 * visible)
    {
        viewStart = juce::jmax (0.0, beat - 0.1 * visible);
        updateScrollRange();
    }
}

void TimelineView::scrollBy (double beats)
{
    // There is no upper limit: going past the song's end makes updateScrollRange widen the bar's
    // range.
    viewStart = juce::jmax (0.0, viewStart + beats);
    updateScrollRange();
    repaint();
}

void TimelineView::autoScroll (const juce::MouseEvent& e)
{
    const float x = e.position.x;
    const float right = (float) getWidth() - 24.0f;
    const float left = headerWidth() + 12.0f;
    // The signed distance past the edge zone: positive scrolls to later beats, negative to earlier
    // ones.
    float c = 0.0f;
    if (x > right)
        c = x - right;
    else if (x < left && viewStart > 0.0)
        c = x - left;
    else
        return;
    // The speed is a fifth of the distance, held between 2 and 14 pixels a call: 40 px past the
    // edge scrolls 8. Dividing by the zoom keeps that pixel speed the same at any scale.
    const double step = juce::jlimit (2.0, 14.0, std::abs (c) * 0.2);
    scrollBy ((c > 0 ? step : -step) / pixelsPerBeat);
}

void TimelineView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const bool sideways = std::abs (wheel.deltaX) > std::abs (wheel.deltaY);
    const float d = sideways ? wheel.deltaX : wheel.deltaY;
    // The modifiers are tried in order, so Ctrl wins over Alt and Alt over Shift. The zoom factors
    // 1.25 and 0.8 are reciprocals, so a step in and a step out cancel unless a zoom limit cuts
    // one short.
    if (e.mods.isCtrlDown())
        zoomTimeAt (d > 0 ? 1.25 : 0.8, e.position.x);
    else if (e.mods.isAltDown())
        zoomVertically (d);
    else if (e.mods.isShiftDown() || sideways)
        scrollBy (-d * 240.0 / pixelsPerBeat);
    else
        scrollVertically (d);
}

void TimelineView::resized()
{
    const int hw = (int) headerWidth();
    // A component lower than the bar gives it all of its height, which keeps the bar from starting
    // above the top.
    const int h = juce::jmin (getHeight(), (int) scrollBarHeight);
    scrollBar.setBounds (hw, getHeight() - h, juce::jmax (0, getWidth() - hw), h);
    updateScrollRange();
}

void TimelineView::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    // The bar already stands at this position, so its range isn't updated here; limits stretched
    // past the song's end stay until the next updateScrollRange.
    viewStart = juce::jmax (0.0, newRangeStart);
    repaint();
}

// ---- Painting -------------------------------------------------------------------------

void TimelineView::paintGrid (juce::Graphics& g, juce::Rectangle<float> area)
{
    const double step0 = grid();
    double s = step0;
    // Lines closer than 6 px are thinned by doubling the step: 0.25 beats at 10 px per beat is 2.5
    // px, then 5, then 10, so one line per beat is drawn. The loop ends because grid() is never
    // zero.
    while (s * pixelsPerBeat < 6.0)
        s *= 2.0;
    const int bpb = beatsPerBar();
    const double last = beatAtX (area.getRight());
    // Starting from a multiple of the thinned step keeps the lines on the same beats while the
    // view scrolls.
    for (double m = std::floor (std::floor (viewStart / step0) * step0 / s) * s; m <= last; m += s)
    {
        // The bar test must come first, since a bar line also lies on a whole beat.
        const auto colour = std::fmod (m, (double) bpb) < 1e-6 ? barLineColour
                          : std::fmod (m, 1.0) < 1e-6         ? beatLineColour
                                                               : stepLineColour;
        g.setColour (colour);
        g.fillRect ((float) (int) xAtBeat (m), area.getY(), 1.0f, area.getHeight());
    }
    // The shade goes on after the lines so that it dims them too, and starts at the area's edge
    // when the song's end is scrolled off to the left.
    const float u = (float) xAtBeat ((double) song().bars * bpb);
    if (area.getRight() > u)
    {
        const float from = juce::jmax (area.getX(), u);
        g.setColour (pastSongShade);
        g.fillRect (from, area.getY(), area.getRight() - from, area.getHeight());
    }
}

void TimelineView::paintRuler (juce::Graphics& g)
{
    const float hw = headerWidth();
    const float width = (float) getWidth();
    const float height = juce::jmin ((float) getHeight(), rulerHeight);
    g.setColour (rulerColour);
    g.fillRect (hw, 0.0f, juce::jmax (0.0f, width - hw), height);

    double loopStart = 0, loopEnd = 0;
    if (getLoop (loopStart, loopEnd) && loopEnd > loopStart)
    {
        // The loop is cut to the time area, so a part scrolled out of view can't paint over the
        // header.
        const float from = (float) juce::jmax ((double) hw, xAtBeat (loopStart));
        const float to = (float) juce::jmin (xAtBeat (loopEnd), (double) width);
        if (to > from)
        {
            g.setColour (loopColour);
            g.fillRect (from, 0.0f, to - from, height);
        }
    }

    const int bpb = beatsPerBar();
    int k = 1;
    // Bar numbers need 28 px each: 4 beats at 3 px make 12, then 24, then 48, so k is 4 and the
    // labels read 1, 5, 9.
    while (bpb * k * pixelsPerBeat < 28.0)
        k *= 2;
    const int bars = song().bars;
    // Rounding down to a multiple of k keeps the same bars labelled as the view scrolls.
    const int firstBar = ((int) (viewStart / bpb) / k) * k;
    const int lastBar = (int) (beatAtX (width) / bpb) + 1;
    g.setFont (juce::Font (10.0f));
    for (int n = firstBar; n <= lastBar; n += k)
    {
        const float x = (float) xAtBeat ((double) n * bpb);
        // Bars left of the time area are skipped, with a pixel of tolerance so that rounding
        // doesn't drop the one right at its edge.
        if (x < hw - 1.0f)
            continue;
        g.setColour (n < bars ? barNumberColour : pastBarNumberColour);
        if (height > 10.0f)
            g.fillRect (x, 10.0f, 1.0f, height - 10.0f);
        g.drawText (juce::String (n + 1), juce::Rectangle<float> (x + 3.0f, 0.0f, 40.0f, 12.0f),
                    juce::Justification::topLeft, true);
    }
    g.setColour (barLineColour);
    g.fillRect (hw, height - 1.0f, juce::jmax (0.0f, width - hw), 1.0f);
}

void TimelineView::paintPlayhead (juce::Graphics& g)
{
    // A host without these callbacks gives a stopped playhead at beat 0.
    const double x = xAtBeat (host->playheadBeat ? host->playheadBeat() : 0.0);
    if (x < headerWidth() || x > getWidth())
        return;
    const bool playing = host->isPlaying && host->isPlaying();
    g.setColour (playing ? playheadColour : stoppedPlayheadColour);
    g.drawLine ((float) x, 0.0f, (float) x, (float) getHeight() - scrollBarHeight, 1.6f);
}

// ---- Ruler ----------------------------------------------------------------------------

juce::PopupMenu TimelineView::barMenu (int bar)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Bar " + juce::String (bar + 1));
    menu.addItem (1, "Duplicate bar (copy it into the next, all tracks)");
    menu.addItem (2, "Insert an empty bar here");
    menu.addItem (3, "Delete this bar");
    menu.addItem (4, "Loop this bar");
    return menu;
}

bool TimelineView::showBarMenu (const juce::MouseEvent& e)
{
    // Outside the ruler's time area the press isn't consumed, so the caller can treat it as its
    // own.
    if (e.position.y >= rulerHeight || e.position.x < headerWidth())
        return false;
    const double b = beatAtX (e.position.x);
    if (e.mods.isRightButtonDown())
    {
        const int bar = (int) (b / beatsPerBar());
        // The menu answers later, when this view may be gone; the safe pointer turns null then. A
        // result of 0 means the menu was dismissed.
        juce::Component::SafePointer<TimelineView> safe (this);
        barMenu (bar).showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safe, bar] (int result) {
            if (safe != nullptr && result > 0)
                safe->applyBarCommand (bar, result - 1);
        });
        return true;
    }
    // The press only records where it began; the drag and release handlers decide between a loop
    // and a playhead move.
    rulerPressPending = true;
    loopDragStarted = false;
    rulerPressBeat = roundHalfAway (b);
    rulerPressX = e.position.x;
    // Repeats drag events every 40 ms while the mouse is held still, so autoScroll goes on at the
    // edge.
    beginDragAutoRepeat (40);
    return true;
}

void TimelineView::applyBarCommand (int bar, int command)
{
    host->beforeEdit();
    switch (command)
    {
        case 0: duplicateBar (song(), bar); break;
        case 1: insertEmptyBar (song(), bar); break;
        case 2: deleteBar (song(), bar); break;
        // Bar 2 with 4 beats to the bar loops beats 8 to 12.
        case 3: setLoop ((double) bar * beatsPerBar(), (bar + 1.0) * beatsPerBar()); break;
        default: break;
    }
    host->afterEdit();
    host->refreshTransport();
    updateScrollRange();
    repaint();
}

bool TimelineView::dragRulerLoop (const juce::MouseEvent& e)
{
    if (! rulerPressPending)
        return false;
    // Up to 4 px of movement still counts as a click; finishRulerClick uses the same limit.
    if (std::abs (std::round (e.position.x - rulerPressX)) <= 4.0f)
        return true;
    autoScroll (e);
    const double end = roundHalfAway (beatAtX (e.position.x));
    // A loop without length is never set; the one from the previous drag event stays.
    if (end == rulerPressBeat)
        return true;
    // beforeEdit runs once for the whole gesture, at the first event that changes the loop, while
    // afterEdit follows each change.
    if (! loopDragStarted)
    {
        host->beforeEdit();
        loopDragStarted = true;
    }
    setLoop (rulerPressBeat, end);
    host->afterEdit();
    host->refreshTransport();
    repaint();
    return true;
}

bool TimelineView::finishRulerClick (const juce::MouseEvent& e)
{
    if (! rulerPressPending)
        return false;
    rulerPressPending = false;
    // The playhead goes to the grid line at or before the click, whereas a loop's ends go to the
    // nearest whole beat.
    if (std::abs (std::round (e.position.x - rulerPressX)) <= 4.0f)
        host->setPlayhead (std::floor (beatAtX (e.position.x) / grid() + 1e-9) * grid());
    repaint();
    return true;
}

// ---- Shared keys ----------------------------------------------------------------------

bool TimelineView::handleCommonKeys (const juce::KeyPress& key, Selection& selection,
                                     const std::function<Selection()>& selectAll, int pasteTrack, double pasteBeat)
{
    const auto mods = key.getModifiers();
    const bool ctrl = mods.isCtrlDown();
    const bool shift = mods.isShiftDown();
    const int code = key.getKeyCode();
    const juce::juce_wchar letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code);
    const bool isLetterOrDigit = (letter >= 'A' && letter <= 'Z') || (letter >= '0' && letter <= '9');

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        // With a modifier held the key is left unhandled, so something else can use it.
        if (shift || ctrl || mods.isAltDown())
            return false;
        deleteSelection (selection);
        return true;
    }
    if (ctrl && isLetterOrDigit)
    {
        switch (letter)
        {
            case 'A': selection = selectAll(); return true;
            case 'C': copySelection (selection); return true;
            // The copy must come first, because deleting also clears the selection.
            case 'X': copySelection (selection); deleteSelection (selection); return true;
            case 'D': selection = duplicateSelection (selection); return true;
            case 'V': selection = pasteAt (pasteBeat, pasteTrack); return true;
            default: return false;
        }
    }
    if (! ctrl && isLetterOrDigit)
    {
        if (letter == 'Q')
        {
            quantiseSelection (selection, selectAll);
            return true;
        }
        const int tool = letter == 'D' ? 0 : letter == 'S' ? 1 : letter == 'V' ? 2 : letter == 'E' ? 3 : -1;
        if (tool >= 0)
        {
            // Without a callback in the host the key is reported as unhandled.
            if (! host->setTool)
                return false;
            host->setTool (tool);
            return true;
        }
        if (letter >= '1' && letter <= '6')
        {
            if (! host->setGridChoice)
                return false;
            host->setGridChoice ((int) (letter - '1'));
            return true;
        }
        return false;
    }
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        const double sign = code == juce::KeyPress::leftKey ? -1.0 : 1.0;
        // The arrows scroll when nothing is selected or Ctrl is held, by a bar or with Shift by 80
        // % of the view; otherwise they move the notes one grid step.
        if (selection.empty() || ctrl)
            scrollBy (sign * (shift ? 0.8 * visibleBeats() : (double) beatsPerBar()));
        else
            moveSelectedNotes (selection, sign * grid(), 0);
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const int steps = shift ? 12 : 1;
        moveSelectedNotes (selection, 0.0, code == juce::KeyPress::upKey ? steps : -steps);
        return true;
    }
    if (! ctrl && code == juce::KeyPress::homeKey)
    {
        scrollToStart();
        return true;
    }
    if (! ctrl && code == juce::KeyPress::endKey)
    {
        // Puts the song's end nine tenths across the view: 32 beats with 20 visible gives a start
        // of 14.
        viewStart = juce::jmax (0.0, (double) song().bars * beatsPerBar() - 0.9 * visibleBeats());
        updateScrollRange();
        repaint();
        return true;
    }
    return false;
}

// ---- Note operations ------------------------------------------------------------------

void TimelineView::moveSelectedNotes (const Selection& selection, double beats, int semitones)
{
    if (selection.empty())
        return;
    host->beforeEdit();
    for (const auto& pair : selection)
        if (auto* n = noteOf (pair))
        {
            // Each note is clamped by itself, so a group pushed against a limit closes up: starts
            // 0 and 0.5 moved by -0.25 become 0 and 0.25. Notes keep their places in the vector,
            // so the selection still fits.
            n->start = juce::jmax (0.0, n->start + beats);
            n->pitch = juce::jlimit (0, 127, n->pitch + semitones);
            growToCover (n->start + n->length);
        }
    host->afterEdit();
}

void TimelineView::copySelection (const Selection& selection)
{
    host->clipboard.clear();
    // Starts are stored relative to the earliest note, so notes at 4 and 5.5 become 0 and 1.5. If
    // no pair names a note, the second loop adds nothing either and this start value is never
    // used.
    double earliest = std::numeric_limits<double>::max();
    for (const auto& pair : selection)
        if (auto* n = noteOf (pair))
            earliest = juce::jmin (earliest, n->start);
    for (const auto& pair : selection)
        if (auto* n = noteOf (pair))
        {
            ClipboardNote entry { pair.first, *n };
            entry.note.start -= earliest;
            host->clipboard.push_back (entry);
        }
}

void TimelineView::deleteSelection (Selection& selection)
{
    if (selection.empty())
        return;
    host->beforeEdit();
    // Runs backwards so that higher indices of a track go first: erasing 2 before 5 would shift
    // the notes down and make 5 name the wrong one. This needs the selection to iterate in rising
    // order.
    for (auto it = selection.rbegin(); it != selection.rend(); ++it)
    {
        auto& notes = notesFor (it->first);
        if (it->second >= 0 && it->second < (int) notes.size())
            notes.erase (notes.begin() + it->second);
    }
    selection.clear();
    host->afterEdit();
}

Selection TimelineView::pasteAt (double beat, int track)
{
    Selection pasted;
    if (host->clipboard.empty())
        return pasted;
    host->beforeEdit();
    for (const auto& entry : host->clipboard)
    {
        // A negative track puts each note back on the track it was copied from.
        const int target = track >= 0 ? track : entry.track;
        auto& notes = notesFor (target);
        Note n = entry.note;
        n.start = beat + entry.note.start;
        notes.push_back (n);
        growToCover (n.start + n.length);
        pasted.insert ({ target, (int) notes.size() - 1 });
    }
    host->afterEdit();
    return pasted;
}

Selection TimelineView::duplicateSelection (const Selection& selection)
{
    double earliest = std::numeric_limits<double>::max();
    double latest = std::numeric_limits<double>::lowest();
    for (const auto& pair : selection)
        if (auto* n = noteOf (pair))
        {
            earliest = juce::jmin (earliest, n->start);
            latest = juce::jmax (latest, n->start + n->length);
        }
    // Still true only if no pair named a note, since the two start values are the wrong way round.
    if (latest < earliest)
        return {};
    // The shift is the span rounded up to whole grid steps: notes from 1 to 2.9 on a 0.5 grid span
    // 3.8 steps, so the copies start 2 beats later, at 3. The small subtraction stops a span that
    // fits exactly from gaining a step.
    const double offset = std::ceil ((latest - earliest) / grid() - 1e-9) * grid();
    // Copy and paste run through the clipboard, so its contents are put aside and restored
    // afterwards.
    auto saved = host->clipboard;
    copySelection (selection);
    auto copies = pasteAt (earliest + offset, -1);
    host->clipboard = std::move (saved);
    return copies;
}

void TimelineView::quantiseSelection (Selection& selection, const std::function<Selection()>& selectAll)
{
    // The caller's selection is replaced too, so the notes stay selected afterwards.
    if (selection.empty())
        selection = selectAll();
    const double g = grid();
    host->beforeEdit();
    for (const auto& pair : selection)
        if (auto* n = noteOf (pair))
        {
            n->start = roundHalfAway (n->start / g) * g;
            // A length never falls below one step: on a 0.25 grid, 0.1 would round to 0 and
            // becomes 0.25.
            n->length = juce::jmax (g, roundHalfAway (n->length / g) * g);
        }
    host->afterEdit();
}

// ---- Song edits -----------------------------------------------------------------------

int TimelineView::appendAudioClip (int track, AudioClip clip)
{
    clip.start = juce::jmax (0.0, clip.start);
    auto& clips = song().audioClips[(size_t) juce::jlimit (0, Song::numTracks - 1, track)];
    clips.push_back (std::move (clip));
    // The stored clip is measured because the parameter has been moved from. beforeEdit isn't
    // called in this function, only afterEdit.
    growBarsToCover (song(), audioClipEndBeat (song(), clips.back()));
    host->afterEdit();
    updateScrollRange();
    repaint();
    return (int) clips.size() - 1;
}

int TimelineView::addPatternBlock (int track, int patternId, double start)
{
    auto& blocks = song().blocks[(size_t) juce::jlimit (0, Song::numTracks - 1, track)];
    PatternBlock block { patternId, juce::jmax (0.0, start), 0.0, 0.0 };
    blocks.push_back (block);
    const auto* pattern = findPattern (song(), patternId);
    // An unknown pattern id still adds the block, counted as having no length.
    growBarsToCover (song(), block.start + (pattern != nullptr ? pattern->length : 0.0));
    host->afterEdit();
    updateScrollRange();
    repaint();
    return (int) blocks.size() - 1;
}

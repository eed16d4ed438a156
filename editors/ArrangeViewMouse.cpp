// Editing the arrangement with the mouse and the keys: what a press selects and which
// drag it starts, the drags with their snapping and limits, double-click, hover and keys.
// A drag pushes song undo once, at its first step that edits; the placing of a block pushes
// it at the press. A copy-drag (Ctrl) makes its copies, and pushes undo, at its first step
// that moves something, so a click changes nothing. Every step that changed the song is
// published.
#include "editors/ArrangeView.h"
#include <cmath>
#include "editors/ClipTiming.h"
#include "model/SongEditing.h"

namespace
{
// Runs each mouse gesture as press, drag and release around dragMode: the press finds what lies
// under the pointer, settles the selection and picks the mode, mouseDrag() dispatches on it, and
// mouseUp() clears it. Moves, trims and gain changes are computed from copies taken at the press
// plus the whole pointer distance, not from the previous step, so rounding doesn't build up and
// dragging back restores the values. Selections are pairs of track and list index, and the origin
// lists follow the selection's order so that the two can be walked together. Magnets are collected
// after the selection is set, since selected items are left out of them.
double roundToStep (double v, double step) { return std::round (v / step) * step; }

// The selected items as they are at the press.
template <typename Item>
std::vector<std::pair<int, Item>> pressOrigins (const std::array<std::vector<Item>, Song::numTracks>& lists,
                                                const Selection& selection)
{
    // Filled in the selection's own order, because the drag steps match origins to selected items
    // with a running counter.
    std::vector<std::pair<int, Item>> origins;
    for (const auto& [track, index] : selection)
        if (index >= 0 && index < (int) lists[(size_t) track].size())
            origins.emplace_back (track, lists[(size_t) track][(size_t) index]);
    return origins;
}

// A copy-drag's copies: each item as it was at the press, appended to its own list, so the
// copies stay while the selected items move.
template <typename Item>
void leaveCopies (std::array<std::vector<Item>, Song::numTracks>& lists, const std::vector<std::pair<int, Item>>& origins)
{
    // Appending leaves the existing indices alone, so the selection goes on naming the items being
    // moved and not their copies.
    for (const auto& [track, item] : origins)
        lists[(size_t) track].push_back (item);
}

// Moves the one selected item to the end of track `to`'s list and selects it there; false
// when more or fewer are selected or it is on that track already.
template <typename Item>
bool moveOneToTrack (std::array<std::vector<Item>, Song::numTracks>& lists, Selection& selection, int to)
{
    if (selection.size() != 1 || to < 0 || to >= Song::numTracks)
        return false;
    const auto [from, index] = *selection.begin();
    auto& source = lists[(size_t) from];
    if (to == from || index < 0 || index >= (int) source.size())
        return false;
    lists[(size_t) to].push_back (source[(size_t) index]);
    // Erasing shifts the later items of the old track down by one index. That is harmless here
    // only because this item is the whole selection, and the next line replaces its pair.
    source.erase (source.begin() + index);
    selection = { { to, (int) lists[(size_t) to].size() - 1 } };
    return true;
}
} // namespace

void ArrangeView::pushUndoOnce()
{
    // One gesture makes one undo step, however many drag steps it has. The flag is reset by the
    // next press on the lanes.
    if (undoPushed)
        return;
    host->beforeEdit();
    undoPushed = true;
}

AudioClip* ArrangeView::clipOf (int track, int clip)
{
    if (track < 0 || track >= Song::numTracks)
        return nullptr;
    auto& clips = song().audioClips[(size_t) track];
    // The pointer leads into the track's vector and is invalid once clips are added or erased
    // there, so the drag steps fetch it anew each time.
    return clip >= 0 && clip < (int) clips.size() ? &clips[(size_t) clip] : nullptr;
}

// ---- Press ----------------------------------------------------------------------------

void ArrangeView::mouseDown (const juce::MouseEvent& e)
{
    if (isShowing())
        grabKeyboardFocus();
    if (e.position.y <= rulerHeight)
    {
        showBarMenu (e);
        return;
    }
    // Repeats the drag callback every 40 ms while the button is held, so that auto-scroll keeps
    // going when the pointer rests at the edge of the view.
    beginDragAutoRepeat (40);
    const int lane = laneAt (e.position.y);
    if (e.position.x < headerWidth() && lane >= 0)
    {
        headerMouseDown (e, lane);
        return;
    }
    // Every gesture on the lanes starts from fresh state. A leftover undoPushed would make the
    // next edit join the previous undo step, and a leftover copyOnDrag would leave copies behind
    // during a plain move.
    pressPoint = e.position;
    undoPushed = false;
    copyOnDrag = false;
    rubberBandArea = {};
    // Only the space below the last lane gets here, as the ruler was dealt with above. A rubber
    // band can start there, under the header column too.
    if (lane < 0)
    {
        dragMode = rubberBand;
        return;
    }
    pressOnLane (e, lane);
}

void ArrangeView::headerMouseDown (const juce::MouseEvent& e, int lane)
{
    const int t = trackOfLane (lane);
    if (host->selectTrack)
        host->selectTrack (t);
    const float top = laneTop (lane);
    const float hw = headerWidth();
    // The two buttons share the top right corner of the header. With a width of 150, x from 108 to
    // 128 toggles flag 0 and anything further right toggles flag 1.
    if (e.position.y < top + 18.0f && e.position.x > hw - 42.0f)
    {
        if (host->toggleTrackFlag)
            host->toggleTrackFlag (t, e.position.x < hw - 22.0f ? 0 : 1);
    }
    else if (e.position.y > top + 20.0f)
    {
        sliderTrack = t;
        sliderWhich = e.position.x < 78.0f ? 0 : 1;
        dragMode = mixSlider;
        // Applies the value at the press, so a click on a bar sets it without any drag.
        dragMixSlider (e.position.x);
    }
    repaint();
}

void ArrangeView::pressOnLane (const juce::MouseEvent& e, int lane)
{
    const int t = trackOfLane (lane);
    if (host->selectTrack)
        host->selectTrack (t);
    // Notes are tried first, then blocks, then clips, and the first that takes the press ends the
    // search. pressOnClip() comes last because it also deals with empty lane space.
    if (pressOnNote (e, t) || pressOnBlock (e, lane, t))
        return;
    pressOnClip (e, lane, t);
}

bool ArrangeView::pressOnNote (const juce::MouseEvent& e, int t)
{
    const auto& notes = song().notes[(size_t) t];
    const auto [low, high] = pitchRangeOf (t);
    const int lane = laneAt (e.position.y);
    const auto p = e.position;
    int hit = -1;
    // Searches from the end of the list, so of overlapping notes the later one is hit.
    for (int i = (int) notes.size() - 1; i >= 0 && hit < 0; --i)
    {
        const auto r = noteBounds (lane, notes[(size_t) i], low, high);
        // Note rows can be as thin as 1.5 px, so 2 px above and below count as a hit too.
        if (p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() - 2.0f && p.y < r.getBottom() + 2.0f)
            hit = i;
    }
    if (hit < 0)
        return false;
    const std::pair<int, int> pair { t, hit };
    if (e.mods.isRightButtonDown() && e.mods.isShiftDown())
    {
        Selection one { pair };
        deleteSelection (one);
        // Deleting a note can shift the indices of others on its track, so the pairs still
        // selected can't be relied on afterwards.
        selectedNotes.clear();
        repaint();
    }
    else if (e.mods.isRightButtonDown())
    {
        // A right-click inside the selection keeps it, so the menu acts on the whole group;
        // elsewhere the clicked note replaces it.
        if (selectedNotes.count (pair) == 0)
            selectedNotes = { pair };
        selectedBlocks.clear();
        repaint();
        showNoteMenu (e);
    }
    else if (e.mods.isShiftDown())
    {
        selectedNotes.insert (pair);
        repaint();
    }
    else
    {
        if (selectedNotes.count (pair) == 0)
            selectedNotes = { pair };
        dragMode = moveNotes;
        pressBeat = beatAtX (p.x);
        noteOrigins.clear();
        // Keeps the notes as they are now, in selection order; each drag step measures from these
        // copies.
        for (const auto& s : selectedNotes)
            if (auto* n = noteOf (s))
                noteOrigins.emplace_back (s.first, *n);
        selectedBlocks.clear();
        selectedClips.clear();
        repaint();
    }
    return true;
}

bool ArrangeView::pressOnBlock (const juce::MouseEvent& e, int lane, int t)
{
    const int b = blockAt (lane, e.position);
    if (b < 0)
        return false;
    auto& blocks = song().blocks[(size_t) t];
    const std::pair<int, int> pair { t, b };
    const int edge = edgeAt (blockBounds (lane, blocks[(size_t) b]), e.position);
    // An edge press trims this one block and takes precedence over moving. With Shift or the right
    // button the edge has no special meaning and the press goes to the branches below.
    if (edge != 0 && ! e.mods.isRightButtonDown() && ! e.mods.isShiftDown())
    {
        // The selection has to be set before collectMagnets(), or the block's own old edges would
        // hold the trim.
        selectedBlocks = { pair };
        selectedNotes.clear();
        selectedClips.clear();
        dragMode = trimBlock;
        trimTrack = t;
        trimIndex = b;
        trimSide = edge;
        trimBlockOrigin = blocks[(size_t) b];
        collectMagnets();
        repaint();
    }
    else if (e.mods.isRightButtonDown())
    {
        selectedBlocks = { pair };
        if (e.mods.isShiftDown())
        {
            deleteSelected();
            return true;
        }
        selectedNotes.clear();
        repaint();
        if (host->showBlockMenu)
            host->showBlockMenu (t, b, e.getScreenPosition());
    }
    else if (e.mods.isShiftDown())
    {
        // erase() returns 0 when the pair wasn't selected, so this toggles the block in one test.
        if (selectedBlocks.erase (pair) == 0)
            selectedBlocks.insert (pair);
        repaint();
    }
    else
    {
        // Pressing a block that is already selected keeps the group, so that several blocks can be
        // dragged together.
        if (selectedBlocks.count (pair) == 0)
            selectedBlocks = { pair };
        selectedNotes.clear();
        selectedClips.clear();
        if (host->openPattern)
            host->openPattern (blocks[(size_t) b].patternId);
        copyOnDrag = e.mods.isCtrlDown();
        // Must follow the selection change above, as it copies exactly the blocks that are going
        // to move.
        blockOrigins = pressOrigins (song().blocks, selectedBlocks);
        dragMode = moveBlocks;
        pressBeat = beatAtX (e.position.x);
        collectMagnets();
        repaint();
    }
    return true;
}

void ArrangeView::pressOnClip (const juce::MouseEvent& e, int lane, int t)
{
    const int c = clipAt (lane, e.position);
    const bool right = e.mods.isRightButtonDown();
    if (c < 0)
    {
        // With no clip under the pointer the press places the chosen pattern, opens the note menu
        // or starts a rubber band, in that order of preference. A right press never places a
        // pattern, and neither does an id the song doesn't know.
        const int id = host->patternToPlace;
        if (id != 0 && ! right && findPattern (song(), id) != nullptr)
        {
            const double unit = e.mods.isAltDown() ? grid() : blockPlacementUnit (id);
            // Rounds down to the unit that contains the pointer. In 4-beat bars a press at beat
            // 6.5 places a long pattern at 4, and a 2-beat pattern at 6 if the grid is no coarser
            // than 2.
            const double start = std::floor (beatAtX (e.position.x) / unit + 1e-9) * unit;
            // Undo is pushed before the block is added, so that the saved state lacks it. The
            // blocks that dragRepeat() lays afterwards belong to the same undo step.
            pushUndoOnce();
            const int index = addPatternBlock (t, id, start);
            selectedBlocks = { { t, index } };
            selectedNotes.clear();
            dragMode = repeatBlock;
            repeatTrack = t;
            repeatPatternId = id;
            repeatStart = juce::jmax (0.0, start);
        }
        else if (right)
        {
            showNoteMenu (e);
        }
        else
        {
            dragMode = rubberBand;
        }
        repaint();
        return;
    }
    const std::pair<int, int> pair { t, c };
    if (right)
    {
        selectedClips = { pair };
        if (e.mods.isShiftDown())
        {
            deleteSelected();
            return;
        }
        selectedNotes.clear();
        selectedBlocks.clear();
        repaint();
        showClipMenu (e, t, c);
        return;
    }
    if (e.mods.isShiftDown())
    {
        if (selectedClips.erase (pair) == 0)
            selectedClips.insert (pair);
        repaint();
        return;
    }
    selectedNotes.clear();
    selectedBlocks.clear();
    const auto zone = clipZoneAt (lane, c, e.position);
    if (zone != body && zone != noZone)
    {
        // Trims, fades and gain work on a single clip, so the selection shrinks to it; a press on
        // the body further down keeps a selected group.
        selectedClips = { pair };
        trimTrack = t;
        trimIndex = c;
        // The trims and the gain drag measure from this copy, so their limits stay put while the
        // clip itself changes.
        trimClipOrigin = song().audioClips[(size_t) t][(size_t) c];
        if (zone == leftEdge || zone == rightEdge)
        {
            dragMode = trimClip;
            trimSide = zone == leftEdge ? -1 : 1;
            collectMagnets();
        }
        else if (zone == fadeInHandle || zone == fadeOutHandle)
        {
            dragMode = clipFade;
            trimSide = zone == fadeInHandle ? -1 : 1;
        }
        else
        {
            dragMode = clipGain;
        }
    }
    else
    {
        if (selectedClips.count (pair) == 0)
            selectedClips = { pair };
        copyOnDrag = e.mods.isCtrlDown();
        clipOrigins = pressOrigins (song().audioClips, selectedClips);
        dragMode = moveClips;
        pressBeat = beatAtX (e.position.x);
        collectMagnets();
    }
    repaint();
}

// ---- Drag -----------------------------------------------------------------------------

void ArrangeView::mouseDrag (const juce::MouseEvent& e)
{
    // A loop drag on the ruler gets the event first and keeps it from the lane drags.
    if (dragRulerLoop (e))
        return;
    switch (dragMode)
    {
        // Only drags that follow the time axis scroll the view; the mix sliders and the gain drag
        // do not.
        case moveNotes: case rubberBand: case moveBlocks: case repeatBlock:
        case moveClips: case trimBlock: case trimClip: case clipFade:
            autoScroll (e);
            break;
        default: break;
    }
    // Read after the auto-scroll, so that the beat matches the view as it is now.
    const double b = beatAtX (e.position.x);
    const double d0 = b - pressBeat;
    switch (dragMode)
    {
        case moveNotes:
        {
            pushUndoOnce();
            // The distance is rounded, not the resulting position, so notes off the grid keep
            // their offset from it. On a 0.25 grid a drag of 0.6 becomes 0.5, and a note at 1.1
            // goes to 1.6.
            const double d = e.mods.isAltDown() ? d0 : roundToStep (d0, grid());
            size_t k = 0;
            for (const auto& pair : selectedNotes)
            {
                if (k >= noteOrigins.size())
                    break;
                if (auto* n = noteOf (pair))
                {
                    // Each note stops at beat 0 by itself, which squeezes a group pushed against
                    // the start. Since the origin is used every time, dragging back restores the
                    // spacing.
                    n->start = juce::jmax (noteOrigins[k].second.start + d, 0.0);
                    growToCover (n->start + n->length);
                }
                ++k;
            }
            host->afterEdit();
            updateScrollRange();
            repaint();
            break;
        }
        case rubberBand: dragRubberBand (e); break;
        case mixSlider: dragMixSlider (e.position.x); break;
        case moveBlocks: dragBlocks (e, d0); break;
        case repeatBlock: dragRepeat (b); break;
        case moveClips: dragClips (e, d0); break;
        case trimBlock: dragTrimBlock (e, b); break;
        case trimClip: dragTrimClip (e, b); break;
        case clipFade: dragFade (b); break;
        case clipGain: dragGain (e); break;
        case none: default: break;
    }
}

void ArrangeView::dragMixSlider (float x)
{
    // Both bars are 62 px wide. The left one starts at x = 8 and gives 0 to 1, so x = 39 is 0.5;
    // the right one starts at 78 and gives -1 to 1, so x = 109 is the centre, 0.
    const float v = sliderWhich == 0 ? juce::jlimit (0.0f, 1.0f, (x - 8.0f) / 62.0f)
                                     : 2.0f * juce::jlimit (0.0f, 1.0f, (x - 78.0f) / 62.0f) - 1.0f;
    if (host->setTrackMix)
        host->setTrackMix (sliderTrack, sliderWhich, v);
    repaint();
}

void ArrangeView::dragRubberBand (const juce::MouseEvent& e)
{
    // Building the rectangle from two corners sorts them, so the band works in any direction. The
    // selection is rebuilt from nothing at each step, so items that the band has left drop out
    // again.
    rubberBandArea = juce::Rectangle<float> (pressPoint, e.position);
    selectedNotes.clear();
    selectedBlocks.clear();
    selectedClips.clear();
    const auto order = shownTracks();
    const float h = laneHeight();
    for (int p = 0; p < (int) order.size(); ++p)
    {
        const int t = order[(size_t) p];
        const auto& clips = song().audioClips[(size_t) t];
        for (int i = 0; i < (int) clips.size(); ++i)
            if (clipBounds (p, clips[(size_t) i]).intersects (rubberBandArea))
                selectedClips.insert ({ t, i });
        const auto& blocks = song().blocks[(size_t) t];
        for (int i = 0; i < (int) blocks.size(); ++i)
            if (blockBounds (p, blocks[(size_t) i]).intersects (rubberBandArea))
                selectedBlocks.insert ({ t, i });
        const juce::Rectangle<float> row (headerWidth(), laneTop (p), (float) getWidth() - headerWidth(), h);
        // Notes are chosen by lane and time only. Once the band touches the row, every note that
        // overlaps it horizontally is taken, whatever its pitch.
        if (! row.intersects (rubberBandArea))
            continue;
        const auto& notes = song().notes[(size_t) t];
        for (int i = 0; i < (int) notes.size(); ++i)
        {
            const double x0 = xAtBeat (notes[(size_t) i].start);
            const double x1 = xAtBeat (notes[(size_t) i].start + notes[(size_t) i].length);
            if (x0 < rubberBandArea.getRight() && x1 > rubberBandArea.getX())
                selectedNotes.insert ({ t, i });
        }
    }
    repaint();
}

template <typename Item>
bool ArrangeView::beforeMoveStep (double shift, int toTrack, std::array<std::vector<Item>, Song::numTracks>& lists,
                                  const Selection& selection, const std::vector<std::pair<int, Item>>& origins)
{
    if (copyOnDrag)
    {
        // Nothing is copied, and nothing changes, until the items leave their place.
        bool moves = selection.size() == 1 && toTrack >= 0 && toTrack != selection.begin()->first;
        // Applies the same stop at beat 0 as the move itself, so pulling an item at beat 0 further
        // left counts as no movement and makes no copy.
        for (const auto& [track, item] : origins)
            moves = moves || juce::jmax (item.start + shift, 0.0) != item.start;
        if (! moves)
            return false;
    }
    // Undo comes before the copies so that undoing removes them as well. Clearing copyOnDrag then
    // turns the remaining steps into an ordinary move, which keeps the copies to one set per
    // gesture.
    pushUndoOnce();
    if (copyOnDrag)
    {
        leaveCopies (lists, origins);
        copyOnDrag = false;
    }
    return true;
}

void ArrangeView::dragBlocks (const juce::MouseEvent& e, double d0)
{
    if (blockOrigins.empty())
        return;
    // The group moves in the smallest placement unit among its blocks. With 4-beat bars, patterns
    // of 2 and 8 beats give a unit of 2, so a drag of 2.9 beats moves them by 2 and one of 3.1 by
    // 4.
    double a = juce::jmax (grid(), (double) beatsPerBar());
    for (const auto& [track, block] : blockOrigins)
        a = juce::jmin (a, blockPlacementUnit (block.patternId));
    const bool free = e.mods.isAltDown();
    double d = free || a <= 0.0 ? d0 : roundToStep (d0, a);
    if (! free)
    {
        // Only the first block is tested against the magnets, its start before its end, and with
        // the unrounded distance. The result replaces the rounded one for all the blocks, so the
        // group keeps its shape.
        const auto& first = blockOrigins.front().second;
        if (const double m = magnetBeat (first.start + d0); m >= 0.0)
            d = m - first.start;
        else if (const double m2 = magnetBeat (patternBlockEnd (song(), first) + d0); m2 >= 0.0)
            d = m2 - patternBlockEnd (song(), first);
    }
    const int to = trackOfLane (laneAt (e.position.y));
    // Has to run before any start is written: it saves the undo state, and it ends the step while
    // a copy-drag hasn't moved anything yet.
    if (! beforeMoveStep (d, to, song().blocks, selectedBlocks, blockOrigins))
        return;
    size_t k = 0;
    for (const auto& [track, index] : selectedBlocks)
    {
        if (k >= blockOrigins.size())
            break;
        auto& blocks = song().blocks[(size_t) track];
        if (index < (int) blocks.size())
        {
            blocks[(size_t) index].start = juce::jmax (blockOrigins[k].second.start + d, 0.0);
            growBarsToCover (song(), patternBlockEnd (song(), blocks[(size_t) index]));
        }
        ++k;
    }
    // Comes after the new start is written, because the item is carried to the other list as it
    // stands. Groups stay on their tracks. The origin still fits after the change, as the move
    // takes only the start from it.
    if (moveOneToTrack (song().blocks, selectedBlocks, to) && host->selectTrack)
        host->selectTrack (to);
    host->afterEdit();
    updateScrollRange();
    repaint();
}

void ArrangeView::dragClips (const juce::MouseEvent& e, double d0)
{
    if (clipOrigins.empty())
        return;
    const bool free = e.mods.isAltDown();
    double d = free ? d0 : roundToStep (d0, grid());
    if (! free)
    {
        const auto& first = clipOrigins.front().second;
        // This is the first clip's length in beats, not a position; its end is first.start + end.
        const double end = audioClipEndBeat (song(), first) - first.start;
        if (const double m = magnetBeat (first.start + d0); m >= 0.0)
            d = m - first.start;
        else if (const double m2 = magnetBeat (first.start + end + d0); m2 >= 0.0)
            d = m2 - (first.start + end);
    }
    const int to = trackOfLane (laneAt (e.position.y));
    // As with blocks, nothing may be written before this call, which pushes undo and leaves the
    // copies.
    if (! beforeMoveStep (d, to, song().audioClips, selectedClips, clipOrigins))
        return;
    size_t k = 0;
    for (const auto& [track, index] : selectedClips)
    {
        if (k >= clipOrigins.size())
            break;
        if (auto* clip = clipOf (track, index))
        {
            // The start is kept in beats, so it can be shifted directly, while the end is worked
            // out again below to see whether the song needs more bars.
            clip->start = juce::jmax (clipOrigins[k].second.start + d, 0.0);
            growBarsToCover (song(), audioClipEndBeat (song(), *clip));
        }
        ++k;
    }
    if (moveOneToTrack (song().audioClips, selectedClips, to) && host->selectTrack)
        host->selectTrack (to);
    host->afterEdit();
    updateScrollRange();
    repaint();
}

void ArrangeView::dragRepeat (double beat)
{
    const auto* pattern = findPattern (song(), repeatPatternId);
    // A length of zero or less has to stop here, since the loop below would never get past the
    // pointer.
    if (pattern == nullptr || pattern->length <= 0.0 || repeatTrack < 0)
        return;
    const double length = pattern->length;
    auto& blocks = song().blocks[(size_t) repeatTrack];
    // A new block appears as soon as the pointer reaches its start. With a 4-beat pattern placed
    // at 0, a pointer at beat 9 gives blocks at 4 and 8.
    for (double next = repeatStart + length; beat >= next + 1e-9; next += length)
    {
        // The loop starts over from the placed block at each step, so places filled earlier are
        // recognised and skipped. Dragging back removes nothing.
        bool taken = false;
        for (const auto& b : blocks)
            taken = taken || (b.patternId == repeatPatternId && std::abs (b.start - next) < 1e-6);
        if (taken)
            continue;
        blocks.push_back ({ repeatPatternId, next, 0.0, 0.0 });
        selectedBlocks.insert ({ repeatTrack, (int) blocks.size() - 1 });
        growBarsToCover (song(), next + length);
    }
    host->afterEdit();
    updateScrollRange();
    repaint();
}

void ArrangeView::dragTrimBlock (const juce::MouseEvent& e, double beat)
{
    if (trimTrack < 0 || trimIndex >= (int) song().blocks[(size_t) trimTrack].size())
        return;
    pushUndoOnce();
    auto& block = song().blocks[(size_t) trimTrack][(size_t) trimIndex];
    const double s0 = trimBlockOrigin.start, o0 = trimBlockOrigin.offset;
    const double l0 = patternBlockLength (song(), trimBlockOrigin);
    // The shortest a block can be trimmed to: a quarter beat, or one grid step if that is finer.
    const double m = juce::jmin (0.25, grid());
    const double snapped = snapEdgeBeat (beat, e.mods);
    if (trimSide < 0)
    {
        // The left edge can't go before the place where the pattern's own beginning would lie, nor
        // closer to the right edge than the minimum length.
        const double x = snapped < s0 - o0 ? s0 - o0 : juce::jmin (snapped, s0 + l0 - m);
        block.start = juce::jmax (x, 0.0);
        // Offset and length change with the start, so the notes keep their place in time and the
        // right edge stands still. A block at 4 with offset 1 and length 3 ends at 7: trimmed to 5
        // it has offset 2 and length 2, and pulled towards 2 it stops at 3 with offset 0 and
        // length 4.
        block.offset = block.start - s0 + o0;
        block.length = s0 + l0 - block.start;
    }
    else
    {
        const auto* pattern = findPattern (song(), block.patternId);
        const double patternLength = pattern != nullptr ? pattern->length : 0.0;
        // The right edge changes only the length, up to what the pattern has left after the
        // offset: a 4-beat pattern with offset 1 shows at most 3 beats.
        block.length = snapped - s0 < m ? m : juce::jmin (patternLength - o0, snapped - s0);
    }
    growBarsToCover (song(), patternBlockEnd (song(), block));
    host->afterEdit();
    updateScrollRange();
    repaint();
}

void ArrangeView::dragTrimClip (const juce::MouseEvent& e, double beat)
{
    auto* clip = clipOf (trimTrack, trimIndex);
    if (clip == nullptr)
        return;
    pushUndoOnce();
    const auto& origin = trimClipOrigin;
    const double s0 = origin.start, o0 = origin.offset;
    const double end = audioClipEndBeat (song(), origin);
    // Seconds per beat, the factor between the pointer's beats and the clip's offset and length in
    // seconds. At 2 beats per second it is 0.5.
    const double k = 1.0 / clipBeatsPerSecond (song(), origin);
    // The length of the whole sound in seconds. Without a loaded sound it is taken to end where
    // the clip ended at the press, so the right edge can't be pulled out further.
    const double full = origin.sound != nullptr && origin.sound->sampleRate > 0.0
                            ? origin.sound->buffer.getNumSamples() / origin.sound->sampleRate
                            : o0 + origin.length;
    const double snapped = snapEdgeBeat (beat, e.mods);
    if (trimSide < 0)
    {
        // The beat at which the sound's first sample would lie, which is as far left as the edge
        // can go. A clip at 4 with an offset of 1 s and 0.5 s per beat gives 4 - 2 = 2.
        const double fileStart = s0 - o0 / k;
        const double x = snapped < fileStart ? fileStart : juce::jmin (end - 0.01 / k, snapped);
        clip->start = juce::jmax (x, 0.0);
        // Keeps the sound in place under the moving edge. In that example, trimming to beat 3
        // gives an offset of 0.5 s, and the length is counted back from the unchanged end.
        clip->offset = (clip->start - s0) * k + o0;
        clip->length = (end - clip->start) * k;
    }
    else
    {
        double length = (snapped - s0) * k;
        if (length < 0.01)
            length = 0.01;
        clip->length = juce::jmin (length, full - o0);
    }
    // The fades are refitted from their values at the press, so they return when the clip is
    // pulled longer again. The fade-in is served first: two fades of 1 s in a clip cut to 1.5 s
    // become 1 s and 0.5 s.
    clip->fadeIn = (float) juce::jmin ((double) origin.fadeIn, clip->length);
    clip->fadeOut = (float) juce::jmin ((double) origin.fadeOut, clip->length - clip->fadeIn);
    growBarsToCover (song(), audioClipEndBeat (song(), *clip));
    host->afterEdit();
    updateScrollRange();
    repaint();
}

void ArrangeView::dragFade (double beat)
{
    auto* clip = clipOf (trimTrack, trimIndex);
    if (clip == nullptr)
        return;
    pushUndoOnce();
    const double r = clipBeatsPerSecond (song(), *clip);
    // The fade follows the pointer's distance from its own end of the clip, turned into seconds,
    // and stops where the other fade begins. At 2 beats per second, in a 3 s clip with a fade-out
    // of 1 s, a pointer 1 beat in gives 0.5 s, and one 6 beats in is held at 2 s.
    if (trimSide < 0)
        clip->fadeIn = (float) juce::jlimit (0.0, juce::jmax (0.0, clip->length - clip->fadeOut), (beat - clip->start) / r);
    else
        clip->fadeOut = (float) juce::jlimit (0.0, juce::jmax (0.0, clip->length - clip->fadeIn),
                                              (audioClipEndBeat (song(), *clip) - beat) / r);
    host->afterEdit();
    repaint();
}

void ArrangeView::dragGain (const juce::MouseEvent& e)
{
    auto* clip = clipOf (trimTrack, trimIndex);
    if (clip == nullptr)
        return;
    pushUndoOnce();
    const float g0 = trimClipOrigin.gain;
    // A silent clip starts from -48 dB, as the logarithm of 0 has no finite value to drag from.
    const double db0 = g0 > 0.0f ? juce::jmax (-48.0, 20.0 * std::log10 ((double) g0)) : -48.0;
    // Four pixels make 1 dB, and up is louder because y grows downwards.
    double db = db0 - (e.position.y - pressPoint.y) * 0.25;
    // Values within 0.4 dB of unity become exactly 0 dB, which makes unity easy to find again.
    db = std::abs (db) < 0.4 ? 0.0 : juce::jlimit (-48.0, 12.0, db);
    // The bottom of the range means silence rather than a very small gain. From unity, 24 px up
    // gives +6 dB or a gain of about 2, and 200 px down is held at -48 dB and stored as 0.
    clip->gain = db <= -47.9 ? 0.0f : (float) std::pow (10.0, db / 20.0);
    host->afterEdit();
    repaint();
}

// ---- Release, double-click, hover -----------------------------------------------------

void ArrangeView::mouseUp (const juce::MouseEvent& e)
{
    if (finishRulerClick (e))
        return;
    // A band released within 4 px of where it began counts as a click on empty space and clears
    // the selection, including anything the tiny band caught.
    if (dragMode == rubberBand && e.position.getDistanceFrom (pressPoint) <= 4.0f)
    {
        selectedNotes.clear();
        selectedBlocks.clear();
        selectedClips.clear();
    }
    dragMode = none;
    repaint();
}

void ArrangeView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int lane = laneAt (e.position.y);
    if (lane < 0 || e.position.y <= rulerHeight || e.position.x <= headerWidth())
        return;
    const int t = trackOfLane (lane);
    // A block opens its pattern; a double-click anywhere else in the lane, on a clip as well,
    // opens the track for editing.
    if (const int b = blockAt (lane, e.position); b >= 0)
    {
        if (host->openPatternOnTrack)
            host->openPatternOnTrack (song().blocks[(size_t) t][(size_t) b].patternId, t);
    }
    else if (host->editTrack)
    {
        host->editTrack (t);
    }
}

void ArrangeView::mouseMove (const juce::MouseEvent& e)
{
    mouseOver = true;
    // Remembered for pasteBeat(), which pastes at the pointer while it is over the view.
    mouseBeat = juce::jmax (beatAtX (e.position.x), 0.0);
    auto cursor = juce::MouseCursor::NormalCursor;
    const int lane = laneAt (e.position.y);
    if (lane >= 0 && e.position.x > headerWidth())
    {
        const int t = trackOfLane (lane);
        // Blocks are asked before clips, the same order as in pressOnLane(), so where they overlap
        // the cursor shows the block's edge and not the clip's.
        if (const int b = blockAt (lane, e.position); b >= 0)
        {
            if (edgeAt (blockBounds (lane, song().blocks[(size_t) t][(size_t) b]), e.position) != 0)
                cursor = juce::MouseCursor::LeftRightResizeCursor;
        }
        else if (const int c = clipAt (lane, e.position); c >= 0)
        {
            const auto zone = clipZoneAt (lane, c, e.position);
            if (zone == gainStrip)
                cursor = juce::MouseCursor::UpDownResizeCursor;
            else if (zone != body && zone != noZone)
                cursor = juce::MouseCursor::LeftRightResizeCursor;
        }
    }
    setMouseCursor (cursor);
    repaint();
}

void ArrangeView::mouseEnter (const juce::MouseEvent&)
{
    mouseOver = true;
    repaint();
}

void ArrangeView::mouseExit (const juce::MouseEvent&)
{
    // From here on pasteBeat() uses the playhead instead of the last pointer position.
    mouseOver = false;
    repaint();
}

// ---- Keys -----------------------------------------------------------------------------

double ArrangeView::pasteBeat() const
{
    const double p = mouseOver ? mouseBeat : (host->playheadBeat ? host->playheadBeat() : 0.0);
    // Rounds down to the grid line at or before the position: 3.4 on a 0.25 grid pastes at 3.25.
    return std::floor (p / grid() + 1e-9) * grid();
}

bool ArrangeView::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    // Brings letters to upper case so that both forms match; the note menu sends a lower-case 'p'
    // through here.
    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code);
    const bool ctrl = mods.isCtrlDown();
    // Delete and Ctrl + D act on blocks and clips only while no note is selected. Otherwise the
    // keys fall through to the common handler, which is given the note selection.
    if ((! selectedBlocks.empty() || ! selectedClips.empty()) && selectedNotes.empty())
    {
        if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
            && ! mods.isShiftDown() && ! ctrl && ! mods.isAltDown())
        {
            deleteSelected();
            return true;
        }
        if (ctrl && letter == 'D')
        {
            duplicateSelected();
            return true;
        }
    }
    if (ctrl && letter == 'E')
    {
        // Splits at the playhead, or at beat 0 if the host supplies none. The key counts as used
        // whatever the split does.
        splitAt (host->playheadBeat ? host->playheadBeat() : 0.0);
        return true;
    }
    if (ctrl && letter == 'P' && ! selectedNotes.empty())
    {
        makePatternsOfSelectedNotes();
        return true;
    }
    // The view's own shortcuts have to be tested before this call, which gets every key they left
    // over. If it declines too, returning false lets JUCE offer the key to the parent component.
    if (handleCommonKeys (key, selectedNotes, [this] { return allShownNotes(); }, -1, pasteBeat()))
    {
        updateScrollRange();
        repaint();
        return true;
    }
    return false;
}

// The arrangement's state, geometry, hit tests, snapping, note menu and sound drops.
#include "editors/ArrangeView.h"
#include <algorithm>
#include <cmath>
#include "editors/ClipTiming.h"
#include "model/SongEditing.h"
#include "platform/OpenFolder.h"

// Translates between the song and the screen: lanes and beats become pixel rectangles, and pointer
// positions become tracks, items and zones. A lane is a position in the list shownTracks()
// returns, not a track number, so trackOfLane() comes before any indexing into the song. The hit
// tests reuse the bounds functions, and vertical positions rest on laneHeight() and scrollY.
// Snapping has two steps: collectMagnets() fills the magnet list when a drag begins, and
// magnetBeat() searches it as the drag goes on. Menu actions and sound drops both reduce a point
// to a track and a grid beat before they act.
ArrangeView::ArrangeView (EditorHost* h)
    : TimelineView (h),
      revealFile ([] (const juce::File& file) { return openFolder (file.getParentDirectory()); })
{
}

ArrangeView::~ArrangeView()
{
    // A SafePointer turns null when its component is deleted elsewhere, so this deletes only a
    // dialog that is still alive.
    if (auto* dialog = tempoDialog.getComponent())
        delete dialog;
}

float ArrangeView::headerWidth() const { return headerColumnWidth; }

// ---- Lanes ----------------------------------------------------------------------------

std::vector<int> ArrangeView::shownTracks() const
{
    std::vector<int> order;
    // Without the host's callback there are no lanes at all. Track numbers out of range are
    // dropped here because callers index the per-track arrays with the result without checking
    // again.
    if (host->trackOrder)
        for (int t : host->trackOrder())
            if (t >= 0 && t < Song::numTracks)
                order.push_back (t);
    return order;
}

int ArrangeView::trackOfLane (int lanePosition) const
{
    const auto order = shownTracks();
    // The -1 that laneAt() gives for "no lane" comes out as -1 here too, so the two calls can be
    // chained.
    return lanePosition >= 0 && lanePosition < (int) order.size() ? order[(size_t) lanePosition] : -1;
}

float ArrangeView::laneHeight() const
{
    // Zero means automatic height; zoomVertically() sets a fixed one.
    if (fixedLaneHeight > 0.0f)
        return fixedLaneHeight;
    // Counting at least one lane avoids a division by zero. With 600 px to share, 10 lanes get 60
    // px each, 3 lanes are held at 120, and 20 lanes are raised to 42 and run past the view, which
    // is when scrolling matters.
    const float lanes = (float) juce::jmax (1, (int) shownTracks().size());
    return juce::jlimit (minAutoLaneHeight, maxAutoLaneHeight, ((float) getHeight() - rulerHeight - scrollBarHeight) / lanes);
}

float ArrangeView::laneTop (int lanePosition) const
{
    return laneHeight() * (float) lanePosition + rulerHeight - scrollY;
}

int ArrangeView::laneAt (float y) const
{
    // Scrolled lanes pass beneath the ruler, so without this test a point on the ruler could name
    // a lane hidden under it. The formula below is the inverse of laneTop().
    if (y < rulerHeight)
        return -1;
    const int lane = (int) std::floor ((y - rulerHeight + scrollY) / laneHeight());
    return lane < 0 || lane >= (int) shownTracks().size() ? -1 : lane;
}

juce::Rectangle<float> ArrangeView::blockBounds (int lanePosition, const PatternBlock& block) const
{
    const float x = (float) xAtBeat (block.start);
    const float right = (float) xAtBeat (block.start + patternBlockLength (song(), block));
    // The insets leave a gap between neighbouring lanes and between items that touch in time. The
    // 4 px minimum keeps a very short block visible and possible to hit at low zoom.
    return { x, laneTop (lanePosition) + 2.0f, juce::jmax (right - x - 1.0f, 4.0f), laneHeight() - 5.0f };
}

juce::Rectangle<float> ArrangeView::clipBounds (int lanePosition, const AudioClip& clip) const
{
    const float x = (float) xAtBeat (clip.start);
    // A clip's length is kept in seconds, so its end in beats has to come from the timing helper
    // rather than from start plus length.
    const float right = (float) xAtBeat (audioClipEndBeat (song(), clip));
    return { x, laneTop (lanePosition) + 2.0f, juce::jmax (right - x - 1.0f, 4.0f), laneHeight() - 5.0f };
}

std::pair<int, int> ArrangeView::pitchRangeOf (int track) const
{
    const auto& notes = song().notes[(size_t) juce::jlimit (0, Song::numTracks - 1, track)];
    // A track with no notes still needs a usable range, since noteBoundsIn() divides the lane by
    // it.
    if (notes.empty())
        return { 48, 72 };
    int low = 127, high = 0;
    for (const auto& n : notes)
    {
        low = juce::jmin (low, n.pitch);
        high = juce::jmax (high, n.pitch);
    }
    // Narrow ranges are widened to 12 semitones so that a few notes don't fill the lane with thick
    // bars. Pitches 60 to 64 differ by 4, so low drops by 4 to 56 and high becomes 68.
    if (high - low < 12)
    {
        low -= (12 - (high - low)) / 2;
        high = low + 12;
    }
    return { low, high };
}

juce::Rectangle<float> ArrangeView::noteBounds (int lanePosition, const Note& n, int low, int high) const
{
    return noteBoundsIn (laneTop (lanePosition), laneHeight(), n, low, high);
}

juce::Rectangle<float> ArrangeView::noteBoundsIn (float top, float height, const Note& n, int low, int high) const
{
    // Both end pitches get a row, hence the + 1, and 4 px stay free above and below. A 60 px lane
    // showing 56 to 68 has 52 / 13 = 4 px rows: pitch 68 starts 4 px down and pitch 56 starts 52
    // px down.
    const float r = (height - 8.0f) / (float) (high - low + 1);
    return { (float) xAtBeat (n.start), top + 4.0f + (float) (high - n.pitch) * r,
             juce::jmax ((float) (pixelsPerBeat * n.length) - 1.0f, 2.0f), juce::jmax (r, 1.5f) };
}

juce::Point<float> ArrangeView::pointAt (int track, double beat) const
{
    const auto order = shownTracks();
    const auto found = std::find (order.begin(), order.end(), track);
    // A track that isn't shown falls back to the first lane instead of failing.
    const int lane = found == order.end() ? 0 : (int) (found - order.begin());
    return { (float) xAtBeat (beat), laneTop (lane) + laneHeight() / 2.0f };
}

// ---- Hit tests ------------------------------------------------------------------------

namespace
{
bool holds (juce::Rectangle<float> r, juce::Point<float> p)
{
    // The left and top edges belong to the rectangle and the right and bottom ones don't, so a
    // point on the border of two touching items hits just one of them.
    return p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom();
}


// The last item of the lane's track whose bounds hold the point (the last drawn wins), or -1.
template <typename Item, typename Bounds>
int lastHit (const std::vector<Item>& items, juce::Point<float> p, Bounds&& boundsOf)
{
    for (int i = (int) items.size() - 1; i >= 0; --i)
        if (holds (boundsOf (items[(size_t) i]), p))
            return i;
    return -1;
}
} // namespace

int ArrangeView::blockAt (int lanePosition, juce::Point<float> p) const
{
    const int t = trackOfLane (lanePosition);
    return t < 0 ? -1 : lastHit (song().blocks[(size_t) t], p, [&] (const PatternBlock& b) { return blockBounds (lanePosition, b); });
}

int ArrangeView::clipAt (int lanePosition, juce::Point<float> p) const
{
    const int t = trackOfLane (lanePosition);
    return t < 0 ? -1 : lastHit (song().audioClips[(size_t) t], p, [&] (const AudioClip& c) { return clipBounds (lanePosition, c); });
}

int ArrangeView::edgeAt (juce::Rectangle<float> r, juce::Point<float> p)
{
    if (p.x < r.getX() - 1.0f || p.x >= r.getRight() + 1.0f || p.y < r.getY() || p.y >= r.getBottom())
        return 0;
    // The grab width shrinks with the item so that its middle can still be taken to move it: a 100
    // px block has 6 px at each end, a 4 px one has 1.2 px.
    const float e = juce::jmin (0.3f * r.getWidth(), 6.0f);
    if (p.x <= r.getX() + e)
        return -1;
    if (p.x >= r.getRight() - e)
        return 1;
    return 0;
}

ArrangeView::ClipZone ArrangeView::clipZoneAt (int lanePosition, int clip, juce::Point<float> p) const
{
    const int t = trackOfLane (lanePosition);
    if (t < 0 || clip < 0 || clip >= (int) song().audioClips[(size_t) t].size())
        return noZone;
    const auto& c = song().audioClips[(size_t) t][(size_t) clip];
    const auto r = clipBounds (lanePosition, c);
    if (p.x < r.getX() - 1.0f || p.x >= r.getRight() + 1.0f || p.y < r.getY() || p.y >= r.getBottom())
        return noZone;
    // The order of these tests decides overlaps: fade handles come before edges, and edges before
    // the gain strip. On an unfaded clip starting at x = 100 the fade-in handle sits at 104 and
    // claims up to 110 in the top 10 px, so the left edge can be grabbed only lower down.
    if (p.y < r.getY() + 10.0f)
    {
        // Pixels per second of sound, because fades are stored in seconds. At 2 beats per second
        // and 40 px per beat this is 80, so a fade of 0.5 s puts its handle 40 px in.
        const float s = (float) (clipBeatsPerSecond (song(), c) * pixelsPerBeat);
        const float in = juce::jmax (r.getX() + s * c.fadeIn, r.getX() + 4.0f);
        if (std::abs (p.x - in) <= 6.0f)
            return fadeInHandle;
        const float out = juce::jmin (r.getRight() - s * c.fadeOut, r.getRight() - 4.0f);
        if (std::abs (p.x - out) <= 6.0f)
            return fadeOutHandle;
    }
    if (const int e = edgeAt (r, p); e != 0)
        return e < 0 ? leftEdge : rightEdge;
    if (p.y < r.getY() + 7.0f)
        return gainStrip;
    return body;
}

// ---- Vertical scroll and zoom ---------------------------------------------------------

void ArrangeView::scrollVertically (float wheelDelta)
{
    const float total = laneHeight() * (float) shownTracks().size();
    // When all lanes fit, the room is zero and the limit below forces scrollY back to the top.
    const float room = juce::jmax (0.0f, total - ((float) getHeight() - rulerHeight - scrollBarHeight));
    scrollY = juce::jlimit (0.0f, room, scrollY - wheelDelta * 80.0f);
    repaint();
}

void ArrangeView::zoomVertically (float wheelDelta)
{
    const float h = laneHeight();
    // Starts from the height in use, so the first zoom step continues smoothly from the automatic
    // height and fixes it from then on.
    fixedLaneHeight = juce::jlimit (24.0f, 160.0f, wheelDelta > 0 ? h * 1.15f : h / 1.15f);
    // A scroll by nothing brings scrollY back within the limits of the new total height, and
    // repaints.
    scrollVertically (0.0f);
}

// ---- Snapping -------------------------------------------------------------------------

void ArrangeView::collectMagnets()
{
    magnets.clear();
    for (int t : shownTracks())
    {
        const auto& blocks = song().blocks[(size_t) t];
        // Selected items are left out because they are the ones being dragged and would otherwise
        // stick to their own old place. The selection must therefore be final before this is
        // called.
        for (int i = 0; i < (int) blocks.size(); ++i)
            if (selectedBlocks.count ({ t, i }) == 0)
            {
                magnets.push_back (blocks[(size_t) i].start);
                magnets.push_back (blocks[(size_t) i].start + patternBlockLength (song(), blocks[(size_t) i]));
            }
        const auto& clips = song().audioClips[(size_t) t];
        for (int i = 0; i < (int) clips.size(); ++i)
            if (selectedClips.count ({ t, i }) == 0)
            {
                magnets.push_back (clips[(size_t) i].start);
                magnets.push_back (audioClipEndBeat (song(), clips[(size_t) i]));
            }
    }
    magnets.push_back (host->playheadBeat ? host->playheadBeat() : 0.0);
}

double ArrangeView::magnetBeat (double beat) const
{
    // The reach is fixed in pixels, so in beats it shrinks as the view is zoomed in: 0.2 beat at
    // 40 px per beat, 0.05 at 160.
    const double reach = 8.0 / pixelsPerBeat;
    double best = -1.0, bestDistance = reach;
    for (double m : magnets)
        if (const double d = std::abs (m - beat); d < bestDistance)
        {
            bestDistance = d;
            best = m;
        }
    return best;
}

double ArrangeView::snapEdgeBeat (double beat, const juce::ModifierKeys& mods) const
{
    // Alt turns off all snapping; otherwise a magnet in reach wins over the grid.
    if (mods.isAltDown())
        return beat;
    if (const double m = magnetBeat (beat); m >= 0.0)
        return m;
    // Takes the grid line at or before the beat, so 1.3 on a 0.25 grid gives 1.25. The tiny
    // addition keeps a beat that lies a rounding error below a line from falling a whole step
    // back.
    return std::floor (beat / grid() + 1e-9) * grid();
}

double ArrangeView::blockPlacementUnit (int patternId) const
{
    const double bar = (double) beatsPerBar();
    // A pattern shorter than a bar steps by its own length so that copies can sit end to end, but
    // never finer than the grid. With 4-beat bars and a grid of 1, a length of 2 gives 2, a length
    // of 0.5 gives 1, and a length of 8 gives 4.
    if (const auto* p = findPattern (song(), patternId); p != nullptr && p->length < bar - 1e-9)
        return juce::jmax (p->length, grid());
    return bar;
}

// ---- Note menu ------------------------------------------------------------------------

Selection ArrangeView::allShownNotes() const
{
    Selection all;
    for (int t : shownTracks())
        for (int i = 0; i < (int) song().notes[(size_t) t].size(); ++i)
            all.insert ({ t, i });
    return all;
}

void ArrangeView::selectAllNotes()
{
    selectedNotes = allShownNotes();
    repaint();
}

juce::PopupMenu ArrangeView::noteMenu (int laneTrack) const
{
    // The item numbers are the cases of applyNoteMenuItem(), so the two must change together.
    juce::PopupMenu menu;
    const int n = (int) selectedNotes.size();
    if (n > 0)
    {
        menu.addSectionHeader (n == 1 ? juce::String ("1 note") : juce::String (n) + " notes");
        menu.addItem (10, "Copy  (Ctrl + C)");
        menu.addItem (11, "Cut  (Ctrl + X)");
        menu.addItem (12, "Duplicate after itself  (Ctrl + D)");
    }
    menu.addItem (13, "Paste here, on each note's own track  (Ctrl + V)", ! host->clipboard.empty());
    if (n > 0)
    {
        menu.addSeparator();
        menu.addItem (14, "Make a pattern of them  (Ctrl + P)");
        menu.addItem (1, "Delete  (Shift + right-click)");
    }
    else
    {
        if (laneTrack >= 0 && host->addSoundFileAt)
            menu.addItem (16, "Add a sound file here...");
        menu.addItem (15, "Select every note  (Ctrl + A)");
    }
    return menu;
}

void ArrangeView::showNoteMenu (const juce::MouseEvent& e)
{
    // The beat and track are taken now because the menu answers later, when the pointer has moved
    // on to the chosen item.
    const double beat = std::floor (juce::jmax (beatAtX (e.position.x), 0.0) / grid() + 1e-9) * grid();
    const int laneTrack = trackOfLane (laneAt (e.position.y));
    // The view may be deleted while the menu is open; the callback then finds a null pointer and
    // does nothing.
    juce::Component::SafePointer<ArrangeView> safe (this);
    noteMenu (laneTrack).showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safe, beat, laneTrack] (int id) {
        if (safe != nullptr)
            safe->applyNoteMenuItem (id, beat, laneTrack);
    });
}

void ArrangeView::applyNoteMenuItem (int id, double beat, int laneTrack)
{
    switch (id)
    {
        // JUCE reports 0 when the menu is dismissed without a choice.
        case 0: return;
        case 10: copySelection (selectedNotes); break;
        // The copy has to come first, while the notes still exist.
        case 11: copySelection (selectedNotes); deleteSelection (selectedNotes); break;
        case 1: deleteSelection (selectedNotes); break;
        case 12: selectedNotes = duplicateSelection (selectedNotes); break;
        case 13: selectedNotes = pasteAt (beat, -1); break;
        // Goes through the key handler so that the menu item and Ctrl + P share one path to
        // makePatternsOfSelectedNotes().
        case 14: keyPressed (juce::KeyPress ('p', juce::ModifierKeys::ctrlModifier, 0)); break;
        case 15: selectAllNotes(); break;
        case 16:
            if (host->addSoundFileAt)
                host->addSoundFileAt (laneTrack, beat);
            return;
        default: break;
    }
    updateScrollRange();
    repaint();
}

// ---- Sound drops ----------------------------------------------------------------------

std::pair<int, double> ArrangeView::dropPositionAt (juce::Point<float> p) const
{
    const int lane = laneAt (p.y);
    // Over the header the track is -1 although a lane was found. The beat is filled in either way,
    // so callers have to test the track first.
    const int track = lane >= 0 && p.x >= headerWidth() ? trackOfLane (lane) : -1;
    const double beat = juce::jmax (0.0, std::floor (juce::jmax (beatAtX (p.x), 0.0) / grid() + 1e-9) * grid());
    return { track, beat };
}

bool ArrangeView::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString().startsWith ("sound:");
}

void ArrangeView::itemDragMove (const SourceDetails& details)
{
    const auto p = details.localPosition.toFloat();
    const auto [track, beat] = dropPositionAt (p);
    dropLane = track < 0 ? -1 : laneAt (p.y);
    dropBeat = beat;
    repaint();
}

void ArrangeView::itemDragExit (const SourceDetails&)
{
    dropLane = -1;
    repaint();
}

void ArrangeView::itemDropped (const SourceDetails& details)
{
    const auto [track, beat] = dropPositionAt (details.localPosition.toFloat());
    // The drop marker is cleared before the early return, so it also goes away when the drop lands
    // on no track.
    dropLane = -1;
    repaint();
    if (track < 0 || ! host->addFileAt)
        return;
    const auto text = details.description.toString();
    const auto path = text.contains ("sound:") ? text.fromFirstOccurrenceOf ("sound:", false, false) : juce::String();
    // juce::File expects an absolute path, so anything else is turned into an empty File.
    auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    host->addFileAt (file, track, beat);
}

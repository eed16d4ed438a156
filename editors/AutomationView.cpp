/*
 * Shows one automation lane at a time as a curve along the beats and lets the mouse add, move and
 * delete its points. The chooser's selected id decides which lane is worked on: tempoItemId stands
 * for tempoLane, a working copy of the song's tempo, and other ids are an index into trackLanes()
 * plus one. An edit runs in a fixed order: edit(), then the change, then storeLane(), which writes
 * the tempo copy back and tells the host. Points have to stay sorted by time, because painting and
 * dragging find their place by binary search. Drawing and hit testing share the same beat and
 * value conversions, so a point is grabbed where it is seen.
 */
#include "editors/AutomationView.h"
#include <cmath>
#include <limits>

namespace
{
const juce::Colour background (0xff15181c);
const juce::Colour areaColour (0xff1b1f25);
const juce::Colour beatLine (0xff2a2f37);
const juce::Colour curve (0xff59c3ff);
const juce::Colour dim (0xff8c94a3);
const juce::Colour playheadColour (0xffff8a3d);
// Serves both as the tempo lane's parameter key and as the value in shownLaneByTrack that means
// the tempo was showing.
const juce::String tempoKey ("@tempo");

// The bar lines: each channel moved a sixth of the way towards white.
juce::Colour lightened (juce::Colour c)
{
    // Example: a channel of 47 is 208 short of white, keeps five sixths of that gap (173.3) and
    // comes out as 82.
    auto up = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0 - (255.0 - v) * 0.8333333); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()));
}
// A point's ring, drawn once: a lane zoomed out shows thousands of them.
const juce::Image& pointImage()
{
    static const juce::Image image = [] {
        juce::Image i (juce::Image::ARGB, 14, 14, true);
        juce::Graphics g (i);
        // The ring's 1.8 stroke reaches 0.9 beyond the dot, from 1.1 to 12.9, so the 14 pixel
        // image holds it uncut.
        const juce::Rectangle<float> dot (2.0f, 2.0f, 10.0f, 10.0f);
        g.setColour (background);
        g.fillEllipse (dot);
        g.setColour (curve);
        g.drawEllipse (dot, 1.8f);
        return i;
    }();
    return image;
}

// A curve with more points than pixels, drawn as one vertical span a pixel column: the
// range of heights the curve passes through in that column. Stroking such a path point by
// point would cost far more and show nothing more.
struct CurveColumns
{
    // The size of spans is worked out from first, so first must stay declared before spans. From
    // 80 to 480 this gives 401 columns, the one holding the right edge included; there is at least
    // one column even for an empty area.
    CurveColumns (float left, float right) : first ((int) std::floor (left)), spans ((size_t) juce::jmax (1, (int) std::ceil (right) - first + 1)) {}

    // A straight piece from (x0, y0) to (x1, y1), x0 <= x1.
    void add (float x0, float y0, float x1, float y1)
    {
        // Columns outside the view are cut off here, so a piece wholly to one side runs the loop
        // zero times and no index leaves spans.
        const int c0 = juce::jmax (first, (int) std::floor (x0)), c1 = juce::jmin (first + (int) spans.size() - 1, (int) std::floor (x1));
        for (int c = c0; c <= c1; ++c)
        {
            // An upright piece would divide by zero, so it gives y1 alone. Its y0 is already in
            // the column, because the piece before it ended there.
            auto yAt = [&] (float x) { return x1 - x0 < 1e-6f ? y1 : y0 + (y1 - y0) * (x - x0) / (x1 - x0); };
            // A straight piece has its extremes at the column's two edges, or at its own ends if
            // they fall inside. From (10.5, 0) to (12.5, 20), column 10 covers heights 0 to 5,
            // column 11 covers 5 to 15 and column 12 covers 15 to 20.
            const float ya = yAt (juce::jlimit (x0, x1, (float) c)), yb = yAt (juce::jlimit (x0, x1, (float) c + 1.0f));
            auto& span = spans[(size_t) (c - first)];
            span.low = juce::jmin (span.low, ya, yb);
            span.high = juce::jmax (span.high, ya, yb);
        }
    }

    void paint (juce::Graphics& g, float bottom, juce::Colour fill, juce::Colour line, float thickness) const
    {
        for (size_t i = 0; i < spans.size(); ++i)
            if (spans[i].low <= spans[i].high)
            {
                const float x = (float) (first + (int) i);
                g.setColour (fill);
                g.fillRect (x, spans[i].low, 1.0f, bottom - spans[i].low);
                g.setColour (line);
                // Half the thickness is added above and below, so a flat stretch, where low equals
                // high, still shows as a line.
                g.fillRect (x, spans[i].low - thickness / 2.0f, 1.0f, spans[i].high - spans[i].low + thickness);
            }
    }

    struct Span
    {
        // The range starts inside out, low above high. The first add() then replaces both ends,
        // and paint() can tell a column that no piece touched and skip it.
        float low = std::numeric_limits<float>::max();
        float high = std::numeric_limits<float>::lowest();
    };
    int first;
    std::vector<Span> spans;
};
} // namespace

AutomationView::AutomationView (EditorHost* h) : host (h)
{
    laneChooser.setTextWhenNothingSelected ("No lanes yet");
    laneChooser.setTooltip ("Which of this track's automation lanes to show and edit");
    addLaneButton.setTooltip ("Automate another setting of this track: its volume, filter, an effect, Spool...");
    removeLaneButton.setTooltip ("Delete the lane showing, and every point on it");
    titleLabel.setText ("Automation", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, dim);
    titleLabel.setInterceptsMouseClicks (false, false);

    laneChooser.onChange = [this] { laneChosen(); };
    addLaneButton.onClick = [this] {
        // The menu answers later, when this view may already be gone; the SafePointer then reads
        // as null and the answer is dropped.
        juce::Component::SafePointer<AutomationView> self (this);
        laneMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addLaneButton), [self] (int result) {
            if (self != nullptr)
                self->addLaneFromMenu (result);
        });
    };
    removeLaneButton.onClick = [this] { removeShownLane(); };

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (laneChooser);
    addAndMakeVisible (addLaneButton);
    addAndMakeVisible (removeLaneButton);
    // This reads the song through the host, so both must be in place before the view is
    // constructed.
    refreshLanes();
}

// Has to run before any point or lane changes, so that the host's hook still finds the old state.
// The hook is optional.
void AutomationView::edit()
{
    if (host->beforeEdit)
        host->beforeEdit();
}

// The result points into the lanes themselves, so adding or removing a lane can leave it dangling;
// fetch it again after such a change. Null means nothing is chosen or the id no longer matches a
// lane.
AutomationLane* AutomationView::currentLane()
{
    const int id = laneChooser.getSelectedId();
    if (id == tempoItemId)
        return &tempoLane;
    auto& lanes = trackLanes();
    if (id > 0 && id - 1 < (int) lanes.size())
        return &lanes[(size_t) (id - 1)];
    return nullptr;
}

// Null also when the lane's key is not a known parameter. Such a lane is still listed under its
// raw key, but the mouse handlers ignore it and its curve is not drawn. A non-null row implies a
// non-null lane, which paint() relies on.
const AutomatableParameter* AutomationView::currentRow()
{
    const auto* lane = currentLane();
    return lane != nullptr ? findAutomatableParameter (lane->param) : nullptr;
}

void AutomationView::refreshLanes()
{
    const int c = currentTrack();
    const auto tempoShownLast = shownLaneByTrack.find (-1);
    // Must be read before the chooser is cleared below, since clearing loses the selected id.
    const bool tempoWanted = laneChooser.getSelectedId() == tempoItemId
                             || (tempoShownLast != shownLaneByTrack.end() && tempoShownLast->second == tempoKey);

    laneChooser.clear (juce::dontSendNotification);
    laneChooser.addItem ("Song tempo", tempoItemId);
    tempoLane = tempoLaneOf (*host->song);

    const auto& lanes = trackLanes();
    for (size_t i = 0; i < lanes.size(); ++i)
    {
        const auto* row = findAutomatableParameter (lanes[i].param);
        const auto text = row != nullptr ? row->name : lanes[i].param;
        if (text.isNotEmpty())
            laneChooser.addItem (text, (int) i + 1);
    }

    // Without a remembered choice the first lane is shown, or nothing (id 0) if the track has
    // none. The choice is remembered by key, not by index, so it survives lanes being added or
    // removed before it.
    int m = lanes.empty() ? 0 : 1;
    const auto remembered = shownLaneByTrack.find (c);
    if (remembered != shownLaneByTrack.end())
        for (size_t i = 0; i < lanes.size(); ++i)
            if (lanes[i].param == remembered->second)
            {
                m = (int) i + 1;
                break;
            }
    // Tempo stays up when moving to a track with no choice of its own, but gives way to a lane
    // that the new track remembers. If a lane was picked elsewhere since, a track that remembers
    // tempo falls back to its first lane.
    if (tempoWanted && (remembered == shownLaneByTrack.end() || remembered->second == tempoKey))
        m = tempoItemId;

    // Sent silently: a notification would run laneChosen() and record this automatic pick as the
    // user's own.
    laneChooser.setSelectedId (m, juce::dontSendNotification);
    removeLaneButton.setEnabled (m > 0);
    titleLabel.setText ("Automation: " + (host->trackName ? host->trackName (c) : juce::String()), juce::dontSendNotification);
    repaint();
}

void AutomationView::laneChosen()
{
    const int id = laneChooser.getSelectedId();
    const int c = currentTrack();
    // Key -1 belongs to no track. It records whether the latest choice was the tempo, which
    // refreshLanes() consults for tracks without a memory.
    shownLaneByTrack[-1] = id == tempoItemId ? tempoKey : juce::String();
    if (id == tempoItemId)
        shownLaneByTrack[c] = tempoKey;
    else if (const auto& lanes = trackLanes(); id > 0 && id - 1 < (int) lanes.size())
        shownLaneByTrack[c] = lanes[(size_t) (id - 1)].param;
    removeLaneButton.setEnabled (id > 0);
    repaint();
}

// The lane must already exist in the track, since refreshLanes() falls back to the first lane when
// it can't find the key.
void AutomationView::showLane (const juce::String& key)
{
    shownLaneByTrack[currentTrack()] = key;
    refreshLanes();
}

juce::PopupMenu AutomationView::laneMenu()
{
    juce::PopupMenu menu;
    const auto& rows = automatableParameters();
    const auto& lanes = trackLanes();
    for (size_t r = 0; r < rows.size(); ++r)
    {
        // The separator goes in by position, before the tenth row, so reordering the parameters
        // changes what it divides.
        if (r == 9)
            menu.addSeparator();
        const bool taken = std::any_of (lanes.begin(), lanes.end(), [&] (const AutomationLane& l) { return l.param == rows[r].key; });
        // The id is the row's index plus one, because a menu returns 0 when dismissed.
        // addLaneFromMenu() undoes this on the same list. Parameters that already have a lane are
        // greyed out, as lookups by key stop at the first match.
        menu.addItem ((int) r + 1, rows[r].name, ! taken);
    }
    return menu;
}

void AutomationView::addLaneFromMenu (int result)
{
    const auto& rows = automatableParameters();
    if (result <= 0 || result > (int) rows.size())
        return;
    edit();
    auto key = rows[(size_t) (result - 1)].key;
    const int c = currentTrack();
    trackLanes().push_back ({ key, {} });
    if (laneAdded)
        laneAdded (c, key);
    storeLane();
    // Comes after the lane is in the list, so that the rebuilt chooser can find and select it.
    showLane (key);
}

void AutomationView::removeShownLane()
{
    const int id = laneChooser.getSelectedId();
    if (id == tempoItemId)
    {
        edit();
        host->song->tempos.clear();
        // A song can't be without a tempo, so this lane is emptied down to its first point, not
        // removed. Points of 120, 140 and 90 bpm at beats 0, 16 and 32 leave just 120 at beat 0.
        tempoLane.points.resize (juce::jmin ((size_t) 1, tempoLane.points.size()));
        storeLane();
        refreshLanes();
    }
    else if (auto& lanes = trackLanes(); id > 0 && id - 1 < (int) lanes.size())
    {
        edit();
        trackLanes().erase (trackLanes().begin() + (id - 1));
        // The remembered key would no longer match a lane; forgetting it lets refreshLanes() pick
        // its default.
        shownLaneByTrack.erase (currentTrack());
        storeLane();
        refreshLanes();
    }
}

// Track lanes are edited in place and need no copying, but the tempo lane is a copy and reaches
// the song only through here, and only while the chooser is on tempo.
void AutomationView::storeLane()
{
    if (laneChooser.getSelectedId() == tempoItemId)
    {
        sortLanePoints (tempoLane);
        if (tempoLane.points.empty())
            tempoLane.points.push_back ({ 0.0, (float) host->song->bpm });
        // Whichever tempo point comes first is moved to beat 0, so the song has a tempo from its
        // start. With points at 0 and 8, dragging the first to 10 puts the one from 8 in front,
        // and that one moves to 0.
        tempoLane.points.front().time = 0.0;
        storeTempoLane (*host->song, tempoLane);
    }
    if (host->afterEdit)
        host->afterEdit();
    repaint();
}

// Adds a point by key, making the lane if the track lacks it, and leaves that lane showing. An
// unknown key returns false before edit(), so the host hears nothing; a value out of range is
// clamped.
bool AutomationView::addPoint (const juce::String& key, double time, float value)
{
    const auto* row = findAutomatableParameter (key);
    if (row == nullptr)
        return false;
    edit();
    const AutomationPoint point { time, (float) clampToRow (*row, (double) value) };
    if (key == tempoKey)
    {
        // The song's tempo is no track's lane: the point goes to the tempo lane.
        tempoLane = tempoLaneOf (*host->song);
        tempoLane.points.push_back (point);
        sortLanePoints (tempoLane);
        // The chooser has to be on tempo before storeLane() runs, or the new point would stay in
        // the copy and never reach the song.
        laneChooser.setSelectedId (tempoItemId, juce::dontSendNotification);
        shownLaneByTrack[-1] = tempoKey;
    }
    else
    {
        auto& lanes = trackLanes();
        auto lane = std::find_if (lanes.begin(), lanes.end(), [&] (const AutomationLane& l) { return l.param == key; });
        if (lane == lanes.end())
        {
            lanes.push_back ({ key, {} });
            // Adding to the vector may move its contents, so the iterator from the search is taken
            // afresh. It is then held across laneAdded, which therefore must not add or remove
            // lanes of this track.
            lane = lanes.end() - 1;
            if (laneAdded)
            {
                auto named = key;
                laneAdded (currentTrack(), named);
            }
        }
        lane->points.push_back (point);
        sortLanePoints (*lane);
    }
    storeLane();
    showLane (key);
    return true;
}

// The order of the tests matters, as the special keys and kinds come before the plain number. On a
// log row 1500 reads "1.5 kHz" and 440 reads "440 Hz"; a pan of -0.5 reads "50% L".
juce::String AutomationView::valueText (const AutomatableParameter& row, double v)
{
    if (row.key == tempoKey)
        return juce::String (v, 1) + " bpm";
    if (row.stepped)
        return v > 0.5 ? "on" : "off";
    if (row.logScale)
        return v >= 1000.0 ? juce::String (v / 1000.0, 1) + " kHz" : juce::String (juce::roundToInt (v)) + " Hz";
    if (row.key == "pan")
    {
        if (std::abs (v) < 0.01)
            return "centre";
        return juce::String (juce::roundToInt (std::abs (v) * 100.0)) + (v < 0.0 ? "% L" : "% R");
    }
    // One decimal is enough for a row reaching 10 or more; smaller ranges get two.
    return juce::String (v, std::abs (row.max) >= 10.0 ? 1 : 2);
}

juce::Rectangle<float> AutomationView::laneArea() const
{
    float left = 0.0f;
    if (const auto* t = axis())
        left = (float) (t->getX() - getX()) + t->headerWidth();
    const float width = juce::jmax (0.0f, (float) getWidth() - left);
    // At a view height of 100 the area is 62 tall, from 32 to 94. The 6 pixels left below match
    // the margin that mouseDown() and paint() allow for points on the edge.
    const float height = (float) juce::jmax (0, juce::jmax (0, getHeight() - 26) - 12);
    return { left, 32.0f, width, height };
}

float AutomationView::xForBeat (double beat) const
{
    const auto* t = axis();
    // The difference of the two getX() values turns the axis's coordinates into this view's, which
    // holds only while both sit in the same parent.
    return t != nullptr ? (float) ((t->getX() - getX()) + t->xAtBeat (beat)) : 0.0f;
}

double AutomationView::beatForX (float x) const
{
    const auto* t = axis();
    if (t == nullptr)
        return 0.0;
    // Undoes xForBeat(). With the axis flush with this view, a header of 80, 50 pixels a beat and
    // a view starting at beat 4, x = 280 gives 200 / 50 + 4 = beat 8. Left of the song's start it
    // stays at 0.
    return juce::jmax (0.0, ((double) x - (t->getX() - getX()) - t->headerWidth()) / t->pixelsPerBeat + t->viewStart);
}

double AutomationView::valueAtY (float y)
{
    const auto* row = currentRow();
    if (row == nullptr)
        return 0.0;
    const auto a = laneArea();
    // The fraction runs from 0 at the bottom to 1 at the top, and a mouse beyond either edge gives
    // that end's value. In an area from 32 to 94, y = 63 gives 31 / 62 = 0.5. The floor of 1
    // avoids dividing by a zero height.
    const double f = juce::jlimit (0.0, 1.0, (double) (a.getBottom() - y) / juce::jmax ((double) a.getHeight(), 1.0));
    return laneValueForHeight (*row, f);
}

float AutomationView::yForValue (double value)
{
    const auto* row = currentRow();
    const auto a = laneArea();
    if (row == nullptr)
        return a.getBottom();
    return a.getBottom() - (float) laneHeightForValue (*row, value) * a.getHeight();
}

int AutomationView::pointAt (juce::Point<float> position)
{
    const auto* lane = currentLane();
    if (lane == nullptr)
        return -1;
    // Goes backwards because paint() draws later points over earlier ones, so where rings overlap
    // the topmost is found.
    for (int i = (int) lane->points.size() - 1; i >= 0; --i)
    {
        const auto& p = lane->points[(size_t) i];
        if (position.getDistanceFrom ({ xForBeat (p.time), yForValue (p.value) }) <= 7.0f)
            return i;
    }
    return -1;
}

double AutomationView::beatAtMouse (const juce::MouseEvent& e) const
{
    const double beat = beatForX (e.position.x);
    const auto* t = axis();
    return t != nullptr ? t->snapBeat (beat, ! e.mods.isAltDown()) : beat;
}

void AutomationView::mouseDown (const juce::MouseEvent& e)
{
    // The extra 6 pixels above and below let points at the top or bottom value be grabbed by the
    // half of the ring outside the area.
    if (currentRow() == nullptr || ! laneArea().expanded (0.0f, 6.0f).contains (e.position))
        return;
    dragPoint = pointAt (e.position);
    if (e.mods.isPopupMenu())
    {
        if (dragPoint >= 0)
        {
            const int index = dragPoint;
            edit();
            // Fetched after edit(), so no lane pointer is held while the host's hook runs.
            auto* lane = currentLane();
            lane->points.erase (lane->points.begin() + index);
            storeLane();
        }
        dragPoint = -1;
        return;
    }
    // Runs once per press, and mouseDrag() doesn't call it again, so a whole drag counts as one
    // edit for the host.
    edit();
    if (dragPoint >= 0)
        return;
    const double time = beatAtMouse (e);
    const auto value = (float) valueAtY (e.position.y);
    auto* lane = currentLane();
    lane->points.push_back ({ time, value });
    sortLanePoints (*lane);
    // Sorting may have put the new point anywhere, so it is looked up by its time; the drag that
    // may follow needs its index.
    for (int i = (int) lane->points.size() - 1; i >= 0; --i)
        if (std::abs (lane->points[(size_t) i].time - time) <= 1e-9)
        {
            dragPoint = i;
            break;
        }
    storeLane();
}

void AutomationView::mouseDrag (const juce::MouseEvent& e)
{
    auto* lane = currentLane();
    if (lane == nullptr || currentRow() == nullptr || dragPoint < 0 || dragPoint >= (int) lane->points.size())
        return;
    AutomationPoint moved { beatAtMouse (e), (float) valueAtY (e.position.y) };
    auto& points = lane->points;
    // Taking the point out and putting it back in order keeps the lane sorted while it passes its
    // neighbours. With points at 0, 4 and 8, dragging the middle one to beat 9 leaves 0 and 8, and
    // it goes in at index 2.
    points.erase (points.begin() + dragPoint);
    const auto at = std::upper_bound (points.begin(), points.end(), moved.time,
                                      [] (double t, const AutomationPoint& p) { return t < p.time; });
    // Worked out before the insert, which makes the iterator invalid. The drag then goes on with
    // the same point at its new index.
    dragPoint = (int) (at - points.begin());
    points.insert (at, moved);
    storeLane();
}

void AutomationView::mouseUp (const juce::MouseEvent&)
{
    dragPoint = -1;
}

// JUCE hands the presses to mouseDown() first, so a double click on bare lane adds a point and
// then deletes it here, provided snapping left it within pointAt()'s reach.
void AutomationView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (currentRow() == nullptr)
        return;
    const int index = pointAt (e.position);
    if (index < 0)
        return;
    edit();
    auto* lane = currentLane();
    lane->points.erase (lane->points.begin() + index);
    storeLane();
}

void AutomationView::paint (juce::Graphics& g)
{
    g.fillAll (background);
    const auto a = laneArea();
    g.setColour (areaColour);
    g.fillRect (a);
    const auto* t = axis();
    if (t == nullptr)
        return;

    const auto* lane = currentLane();
    const auto* row = currentRow();
    {
        juce::Graphics::ScopedSaveState clip (g);
        // Keeps lines running on to points out of view from covering the header, while the margin
        // leaves the rings at the extremes whole.
        g.reduceClipRegion (a.expanded (0.0f, 6.0f).getSmallestIntegerContainer());

        // At least 1, because the remainder below can't be taken against zero.
        const double bpb = juce::jmax (1, host->song->beatsPerBar);
        const double last = beatForX (a.getRight());
        for (double b = juce::jmax (0.0, std::floor (beatForX (a.getX()))); b <= last; b += 1.0)
        {
            g.setColour (std::fmod (b, bpb) < 1e-6 ? lightened (beatLine) : beatLine);
            g.fillRect (xForBeat (b), a.getY(), 1.0f, a.getHeight());
        }

        if (row != nullptr && ! lane->points.empty())
        {
            // Only the points in view and one beyond each edge are drawn: the lines to those
            // beyond run on exactly as the whole curve would, so long lanes paint quickly.
            const auto& points = lane->points;
            const auto byTime = [] (const AutomationPoint& p, double t) { return p.time < t; };
            // Example: with points at 0, 4, 8 and 12 and beats 5 to 9 in view, the searches stop
            // at 8 and 12, and the steps outwards make the drawn points 4, 8 and 12.
            auto first = std::lower_bound (points.begin(), points.end(), beatForX (a.getX()) - 1e-9, byTime);
            auto end = std::lower_bound (first, points.end(), beatForX (a.getRight()) + 1e-9, byTime);
            if (first != points.begin())
                --first;
            if (end != points.end())
                ++end;
            // Before the lane's first point and after its last one the curve is held flat out to
            // the edge of the area.
            const float startX = first == points.begin() ? a.getX() : xForBeat (first->time);
            const float endX = juce::jmax (a.getRight(), end == points.end() ? a.getRight() : xForBeat ((end - 1)->time));
            if (end - first > (std::ptrdiff_t) a.getWidth())
            {
                CurveColumns columns (a.getX(), a.getRight());
                float x0 = startX, y0 = yForValue (first->value);
                for (auto p = first; p != end; ++p)
                {
                    const float x = xForBeat (p->time), y = yForValue (p->value);
                    // A stepped row keeps the old value up to the point and then jumps upright;
                    // other rows slope straight to it.
                    columns.add (x0, y0, x, row->stepped ? y0 : y);
                    if (row->stepped)
                        columns.add (x, y0, x, y);
                    x0 = x;
                    y0 = y;
                }
                columns.add (x0, y0, endX, y0);
                columns.paint (g, a.getBottom(), curve.withAlpha ((juce::uint8) 0x1f), curve, 1.8f);
            }
            else
            {
                juce::Path path;
                float previousY = yForValue (first->value);
                path.startNewSubPath (startX, previousY);
                for (auto p = first; p != end; ++p)
                {
                    const float x = xForBeat (p->time), y = yForValue (p->value);
                    if (row->stepped)
                        path.lineTo (x, previousY);
                    path.lineTo (x, y);
                    previousY = y;
                }
                path.lineTo (endX, previousY);
                // The outline down to the bottom goes on a copy, so that the stroke follows the
                // curve alone and not the sides and floor of the fill.
                auto filled = path;
                filled.lineTo (endX, a.getBottom());
                filled.lineTo (startX, a.getBottom());
                filled.closeSubPath();
                g.setColour (curve.withAlpha ((juce::uint8) 0x1f));
                g.fillPath (filled);
                g.setColour (curve);
                g.strokePath (path, juce::PathStrokeType (1.8f));
            }
            const auto& dot = pointImage();
            for (auto p = first; p != end; ++p)
                g.drawImageAt (dot, juce::roundToInt (xForBeat (p->time)) - dot.getWidth() / 2,
                               juce::roundToInt (yForValue (p->value)) - dot.getHeight() / 2);
        }

        const double playhead = host->playheadBeat ? host->playheadBeat() : 0.0;
        const float px = xForBeat (playhead);
        g.setColour (playheadColour);
        g.fillRect (px, a.getY(), 1.0f, a.getHeight());
        if (row != nullptr && ! lane->points.empty())
        {
            g.setColour (juce::Colours::white);
            g.setFont (11.0f);
            g.drawText (valueText (*row, laneValueAt (*lane, playhead, row->stepped)),
                        juce::Rectangle<float> (px + 4.0f, a.getY() + 2.0f, 90.0f, 14.0f), juce::Justification::centredLeft);
        }
    }

    if (row != nullptr)
    {
        g.setColour (dim);
        g.setFont (10.0f);
        const float w = juce::jmax (10.0f, a.getX() - 6.0f);
        const float top = juce::jmin (a.getHeight(), 14.0f);
        // The lower label gets only what the upper one leaves: an area 20 tall gives them 14 and
        // 6, so they never overlap.
        const float bottom = juce::jmin (a.getHeight() - top, 14.0f);
        g.drawText (valueText (*row, row->max), juce::Rectangle<float> (2.0f, a.getY(), w, top), juce::Justification::centredRight);
        g.drawText (valueText (*row, row->min), juce::Rectangle<float> (2.0f, a.getBottom() - bottom, w, bottom),
                    juce::Justification::centredRight);
    }
    else if (trackLanes().empty())
    {
        // Reached only when the track has no lanes and no known parameter is showing, so with the
        // tempo up the hint stays away.
        g.setColour (dim);
        g.drawText ("Add lane... picks a setting of this track to change along the song",
                    juce::Rectangle<float> (a.getX() + 8.0f, a.getY(), a.getWidth() - 16.0f, a.getHeight()),
                    juce::Justification::centredLeft);
    }
}

void AutomationView::resized()
{
    // Example: a width of 600 gives w = 592, a title of 148, the chooser from 152 to 322, and the
    // buttons at 326 and 422. From a height of 26 up the row is 22 tall; below that it shrinks
    // with the view.
    const int w = getWidth() < 9 ? 0 : getWidth() - 8;
    const int r = juce::jmax (0, getHeight() < 26 ? getHeight() - 4 : 22);
    const int c = juce::jmin (w / 4, 200, w);
    titleLabel.setBounds (4, 2, c, r);
    const int chooserWidth = juce::jmax (0, juce::jmin (w - c, 170));
    laneChooser.setBounds (c + 4, 2, chooserWidth, r);
    addLaneButton.setBounds (laneChooser.getRight() + 4, 2, 92, r);
    removeLaneButton.setBounds (addLaneButton.getRight() + 4, 2, 100, r);
}

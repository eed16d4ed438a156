// How the piano roll draws itself: the pitch rows and the key column shaded by the song's
// scale, the grid, faint ghosts of the track's pattern blocks and of the other tracks'
// notes, the edited notes with velocity, slide and selection marks, then the ruler and
// the playhead. Only what lies in view is drawn; notes are found by their start.
#include "editors/BlackKeys.h"
#include "editors/PianoRoll.h"
#include "editors/TrackColours.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "engine/synth/DrumSound.h"
#include "model/ChordsAndScales.h"

namespace
{
const juce::Colour viewBackground (0xff15181d);
const juce::Colour blackRowColour (0xff121418);
const juce::Colour firstRowColour (0xff20262e);
const juce::Colour whiteRowColour (0xff1a1d23);
const juce::Colour outOfScaleColour (0xff0b0c0f);
const juce::Colour scaleRootColour (0xff2c3e52);
const juce::Colour inScaleColour (0xff222b36);
const juce::Colour rowLineColour (0xff23272e);
const juce::Colour blackKeyCell (0xff2a2e35);
const juce::Colour whiteKeyCell (0xffd8dde4);
const juce::Colour blackKeyText (0xffd3d3d3);
const juce::Colour whiteKeyText (0xff000000);
// This and the next two are translucent, with alpha in the top byte: 0x73 is 115 of 255, so about
// 55% of the rows and grid beneath still shows past the pattern's end.
const juce::Colour pastPatternShade (0x73000000);
const juce::Colour slideInside (0xbf15181d);
const juce::Colour readoutBox (0xe0101216);
const juce::Colour borderColour (0xff808080);

const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// Each channel moved towards white: c becomes 255 - (255 - c) / 1.3.
juce::Colour lightened (juce::Colour c)
{
    // A channel of 125 gives 255 - 130 / 1.3 = 155, and 255 stays 255. The gap to white only
    // shrinks, so the result always fits a byte.
    auto up = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0 - (255.0 - v) / 1.3); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}
} // namespace

juce::String PianoRoll::rowLabel (int pitch) const
{
    if (isDrumTrackNow())
        return drumKeyName (pitch);
    if (host->tuning->customLayout)
        return degreeLabelOfKey (*host->tuning, pitch);
    // The second remainder keeps the index in 0 to 11 even for a negative pitch. Pitch 61 gives C#
    // and 61 / 12 - 1 = 4, so C#4.
    return juce::String (noteNames[((pitch % 12) + 12) % 12]) + juce::String (pitch / 12 - 1);
}

bool PianoRoll::showsScale() const
{
    // The shading counts keys in twelves from the root, which a custom layout need not follow, and
    // drum keys name sounds rather than notes. A scaleType of 0 shades nothing.
    return song().scaleType > 0 && ! host->tuning->customLayout && ! isDrumTrackNow();
}

void PianoRoll::paint (juce::Graphics& g)
{
    g.fillAll (viewBackground);
    const auto content = contentArea();
    paintRows (g, content);
    {
        // What this block draws may reach past the content's edges, so it is clipped; leaving the
        // block lifts the clip before the ruler, playhead and border are drawn.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (content.getSmallestIntegerContainer());
        paintGrid (g, content);
        if (const auto* pattern = openPattern())
        {
            // Shading begins at the pattern's end or at the left edge of the view, whichever is
            // further right, so scrolling past the end darkens the whole view.
            const float from = (float) juce::jmax ((double) content.getX(), xAtBeat (pattern->length));
            if (content.getRight() > from)
            {
                g.setColour (pastPatternShade);
                g.fillRect (from, content.getY(), content.getRight() - from, content.getHeight());
            }
        }
        else
            paintGhosts (g, content);
        paintNotes (g, content);
        if (dragMode == boxSelect && ! rubberBand.isEmpty())
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
            g.fillRect (rubberBand);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
            g.drawRect (rubberBand, 1.0f);
        }
    }
    paintRuler (g);
    paintPlayhead (g);
    g.setColour (borderColour);
    g.drawRect (getLocalBounds(), 1);
}

void PianoRoll::paintRows (juce::Graphics& g, juce::Rectangle<float> content)
{
    juce::Graphics::ScopedSaveState clip (g);
    // The clip spans the full width for the key column but stops above the scroll bar, cutting the
    // last row. jmax keeps its height from going negative in a very small view.
    g.reduceClipRegion (0, (int) rulerHeight, getWidth(), juce::jmax (0, getHeight() - (int) rulerHeight - (int) scrollBarHeight));

    const auto& tuning = *host->tuning;
    const bool custom = tuning.customLayout;
    const bool scale = showsScale();
    const int scaleType = song().scaleType;
    const int scaleRoot = song().scaleRoot;
    const auto& intervals = scaleIntervals();
    const float hw = headerWidth();
    const float fontHeight = juce::jlimit (8.0f, 13.0f, 0.75f * rowHeight);
    const juce::Font plainFont (fontHeight), boldFont (fontHeight, juce::Font::bold);
    // Rounded up, and the loop runs one further: 100 px of 16 px rows gives 7, so up to eight rows
    // are drawn and the clip cuts what sticks out.
    const int rows = (int) std::ceil (content.getHeight() / rowHeight);

    for (int i = 0; i <= rows; ++i)
    {
        const int p = topPitch - i;
        if (p < 0)
            break;
        const float y = rulerHeight + (float) i * rowHeight;
        const bool black = ! custom && isBlackKey (p);
        const bool first = custom ? degreeOfKey (tuning, p) == 0 : p % 12 == 0;
        auto colour = black ? blackRowColour : first ? firstRowColour : whiteRowColour;
        if (scale)
        {
            // Semitones above the root, wrapped to 0 to 11. With root 9, pitch 60 gives 51 % 12 =
            // 3, and pitch 4 gives -5, which wraps to 7.
            const int c = (((p - scaleRoot) % 12) + 12) % 12;
            // The root is tested before the set, so it keeps its own colour. A scaleType beyond
            // the interval table shades every other row as in scale rather than reading past the
            // table's end.
            if (c == 0)
                colour = scaleRootColour;
            else if (scaleType < (int) intervals.size())
            {
                const auto& set = intervals[(size_t) scaleType];
                colour = std::find (set.begin(), set.end(), c) != set.end() ? inScaleColour : outOfScaleColour;
            }
            else
                colour = inScaleColour;
        }
        g.setColour (colour);
        g.fillRect (content.getX(), y, content.getWidth(), rowHeight);
        g.setColour (rowLineColour);
        g.fillRect (content.getX(), std::floor (y + rowHeight), content.getWidth(), 1.0f);

        g.setColour (black ? blackKeyCell : whiteKeyCell);
        g.fillRect (0.0f, y, hw - 2.0f, rowHeight - 1.0f);
        g.setColour (black ? blackKeyText : whiteKeyText);
        g.setFont (first ? boldFont : plainFont);
        g.drawText (rowLabel (p), juce::Rectangle<float> (3.0f, y, hw - 6.0f, rowHeight),
                    juce::Justification::centredLeft, true);
    }
}

void PianoRoll::paintGhosts (juce::Graphics& g, juce::Rectangle<float> content)
{
    const int track = currentTrack();
    const auto colour = trackColour (track);
    // Ghosts are at least 3 px wide, so one that ends just left of the view can still show. The
    // search therefore starts 3 px earlier: 0.1 beat at 30 px a beat.
    const double fromBeat = beatAtX (content.getX()) - 3.0 / pixelsPerBeat;
    const double toBeat = beatAtX (content.getRight());
    const float noteHeight = rowHeight - 2.0f;
    auto rowY = [this] (int pitch) { return (float) (topPitch - pitch) * rowHeight + 21.0f; };
    auto rowShown = [&] (int pitch) {
        const float y = rowY (pitch);
        return y + noteHeight >= content.getY() && y <= content.getBottom();
    };

    for (const auto& block : song().blocks[(size_t) track])
    {
        const auto* pattern = findPattern (song(), block.patternId);
        if (pattern == nullptr || block.start > toBeat || block.start + pattern->length < fromBeat)
            continue;
        const float x0 = (float) xAtBeat (block.start);
        g.setColour (colour.withAlpha ((juce::uint8) 0x1a));
        g.fillRect (x0, content.getY(), (float) (pixelsPerBeat * pattern->length), content.getHeight());
        g.setColour (colour.withAlpha ((juce::uint8) 0xb2));
        for (const auto& n : pattern->notes)
            if (n.start < pattern->length && rowShown (n.pitch))
            {
                // Cut at the pattern's end: in a pattern of 4 beats, a note at 3.5 lasting 1 draws
                // 0.5 beat, 20 px at 40 px a beat. Notes too short to see are widened to 3 px.
                const float w = (float) juce::jmax (3.0, pixelsPerBeat * juce::jmin (n.length, pattern->length - n.start));
                g.drawRoundedRectangle ((float) xAtBeat (block.start + n.start), rowY (n.pitch), w, noteHeight, 2.5f, 1.0f);
            }
    }

    paintOtherTracks (g, content);
}

// The other tracks' notes. When thousands of them lie in view (a zoomed-out song) they
// are drawn into a layer that is kept while neither the view nor those notes change, so
// repaints while playing or while editing this track's notes do not draw them all again;
// a few hundred are quicker to draw directly than to lay over the view as a layer.
void PianoRoll::paintOtherTracks (juce::Graphics& g, juce::Rectangle<float> content)
{
    if (! host->trackOrder || content.isEmpty())
        return;
    const int track = currentTrack();
    std::vector<int> others;
    // These numbers index trackIndices and the song's note lists, so out-of-range ones are
    // dropped, along with the current track.
    for (int other : host->trackOrder())
        if (other != track && other >= 0 && other < Song::numTracks)
            others.push_back (other);

    const double fromBeat = beatAtX (content.getX()) - 3.0 / pixelsPerBeat;
    const double toBeat = beatAtX (content.getRight());
    size_t nearView = 0;
    for (int other : others)
    {
        auto& index = trackIndices[(size_t) other];
        index.update (song().notes[(size_t) other]);
        nearView += index.countNear (song().notes[(size_t) other], fromBeat, toBeat);
    }
    if (nearView == 0)
        return;

    const auto area = content.getSmallestIntegerContainer();
    // One routine draws either to the screen or into the layer. It returns whether a rectangle
    // fell in view, since nearView is counted from a beat range with no pitch range, and its notes
    // may all lie above or below the visible rows.
    auto drawGhosts = [&] (juce::Graphics& target) {
        bool drawn = false;
        for (int other : others)
        {
            const auto& notes = song().notes[(size_t) other];
            target.setColour (trackColour (other).withAlpha ((juce::uint8) 0x38));
            trackIndices[(size_t) other].forEachOverlapping (notes, fromBeat, toBeat, [&] (int i) {
                // Whole pixels: a faint ghost needs no smooth edges, and plain pixel rows fill fastest.
                const auto r = noteBounds (notes[(size_t) i]).toNearestIntEdges();
                if (r.intersects (area))
                {
                    target.fillRect (r);
                    drawn = true;
                }
            });
        }
        return drawn;
    };
    if (nearView < layeredGhostCount)
    {
        drawGhosts (g);
        return;
    }

    // The view fields stand for scroll and zoom, while notesHash, mixed below, stands for the
    // other tracks' whole note lists, not just the part in view.
    GhostLayerKey key { viewStart, pixelsPerBeat, topPitch, rowHeight, area, track, 14695981039346656037ULL };
    auto mix = [&key] (juce::uint64 v) { key.notesHash = (key.notesHash ^ v) * 1099511628211ULL; };
    for (int other : others)
    {
        const auto& notes = song().notes[(size_t) other];
        // Track in the upper 32 bits, note count in the lower, so notes moving from one track to
        // another change the hash even if the sequence of notes stays the same.
        mix ((juce::uint64) other << 32 | (juce::uint64) notes.size());
        for (const auto& n : notes)
        {
            juce::uint64 start, length;
            // The raw bits of the doubles are mixed, so the smallest move counts. Length is
            // shifted by one bit because equal start and length, say 1.0 and 1.0, would otherwise
            // cancel to 0.
            std::memcpy (&start, &n.start, sizeof (start));
            std::memcpy (&length, &n.length, sizeof (length));
            mix (start ^ (length << 1) ^ (juce::uint64) n.pitch);
        }
    }
    if (! ghostLayer.isValid() || ! (key == ghostKey))
    {
        // An image of the right size is reused but must be cleared, or ghosts of the previous view
        // would stay under the new ones.
        if (ghostLayer.getWidth() != area.getWidth() || ghostLayer.getHeight() != area.getHeight())
            ghostLayer = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        else
            ghostLayer.clear (ghostLayer.getBounds());
        juce::Graphics layer (ghostLayer);
        // Note bounds are in the view's coordinates, while the layer's corner is the content's:
        // with the content at x = 60, a ghost at 100 lands at 40.
        layer.setOrigin (-area.getPosition());
        // Remembered with the layer, so later repaints can skip laying an empty image over the
        // view.
        ghostLayerDrawn = drawGhosts (layer);
        ghostKey = key;
    }
    if (! ghostLayerDrawn)
        return;
    g.setColour (juce::Colours::black);   // the layer is drawn at full opacity
    g.drawImageAt (ghostLayer, area.getX(), area.getY());
}

void PianoRoll::paintNotes (juce::Graphics& g, juce::Rectangle<float> content)
{
    const auto& notes = editedNotes();
    const int track = currentTrack();
    const auto colour = trackColour (track);
    const auto slideLine = lightened (colour);
    const bool gesture = dragMode != none;
    const bool velocityTool = host->tool == 2;

    // Later notes lie on top, as the mouse finds them: draw the visible ones in list order.
    editedIndex.update (notes);
    visibleNotes.clear();
    // The index narrows by beats, then the bounds test drops notes on rows out of view. What is
    // gathered are positions in the edited list, the same numbering that selection and hoverNote
    // are compared with below.
    editedIndex.forEachOverlapping (notes, beatAtX (content.getX()) - 3.0 / pixelsPerBeat, beatAtX (content.getRight()),
                                    [&] (int i) {
                                        if (noteBounds (notes[(size_t) i]).intersects (content))
                                            visibleNotes.push_back (i);
                                    });
    std::sort (visibleNotes.begin(), visibleNotes.end());

    const juce::Font readoutFont (10.5f, juce::Font::bold);
    for (int i : visibleNotes)
    {
        const auto& n = notes[(size_t) i];
        const auto r = noteBounds (n);
        const float v = juce::jlimit (0.0f, 1.0f, n.velocity);
        const bool selected = selection.count ({ track, i }) > 0;

        // Corners of 2.5 px do not show on a note a few pixels wide; plain rectangles
        // keep a zoomed-out view of thousands of notes quick to draw.
        const bool tiny = r.getWidth() < 7.0f;
        // Even a silent note keeps 0.55 of the brightness; velocity 0.5 gives 0.775 and 1 gives
        // the full colour.
        g.setColour (colour.withMultipliedBrightness (juce::jmin (1.0f, 0.55f + 0.45f * v)));
        if (tiny)
            g.fillRect (r);
        else
            g.fillRoundedRectangle (r, 2.5f);
        if (n.slide)
        {
            g.setColour (slideInside);
            g.fillRoundedRectangle (r.reduced (1.5f), 2.0f);
            g.setColour (slideLine);
            g.drawLine (r.getX() + 2.0f, r.getBottom() - 2.0f, r.getRight() - 2.0f, r.getY() + 2.0f, 1.6f);
        }
        if (r.getHeight() >= 8.0f && r.getWidth() > 8.0f)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8c));
            g.fillRect (r.getX() + 1.5f, r.getY() + 1.0f, (r.getWidth() - 3.0f) * v, 1.5f);
        }
        // The outline comes after the fills so they cannot cover it. Unselected notes are edged in
        // the background colour, which keeps touching notes apart.
        g.setColour (selected ? juce::Colours::white : viewBackground);
        if (tiny)
            g.drawRect (r, selected ? 1.6f : 0.8f);
        else
            g.drawRoundedRectangle (r, 2.5f, selected ? 1.6f : 0.8f);
        if (i == hoverNote && hoverZone == rightEdge && ! gesture)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
            const float h = juce::jmax (r.getHeight() - 4.0f, 2.0f);
            g.fillRect (r.getRight() - 3.0f, r.getY() + 2.0f, 1.0f, h);
            g.fillRect (r.getRight() - 5.5f, r.getY() + 2.0f, 1.0f, h);
        }
        // Shown on the note whose velocity strip is hovered, or during a velocity drag on every
        // selected note in view. It replaces the small number below, so the value is not written
        // twice.
        const bool readout = (i == hoverNote && hoverZone == velocityStrip && ! gesture) || (dragMode == velocity && selected);
        if (velocityTool && ! readout && r.getWidth() > 26.0f && r.getHeight() >= 9.0f)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
            g.setFont (juce::Font (juce::jlimit (8.0f, 10.5f, r.getHeight() - 1.0f)));
            g.drawText (juce::String (juce::roundToInt (v * 100.0f)), r.withTrimmedLeft (3.0f).withTrimmedRight (3.0f),
                        juce::Justification::centredLeft, false);
        }
        if (readout)
        {
            g.setColour (juce::Colours::white);
            g.fillRect (r.getX() + 1.5f, r.getY() + 0.5f, (r.getWidth() - 3.0f) * v, 2.5f);
            const juce::Rectangle<float> box (r.getX(), r.getY() - 15.0f, 40.0f, 14.0f);
            g.setColour (readoutBox);
            g.fillRoundedRectangle (box, 3.0f);
            g.setColour (juce::Colours::white);
            g.setFont (readoutFont);
            g.drawText (juce::String (juce::roundToInt (v * 100.0f)) + "%", box, juce::Justification::centred, false);
        }
    }
}

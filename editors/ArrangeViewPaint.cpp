// Painting the arrangement. The mouse repaints the whole view on every move, so block
// miniatures and clip overviews are kept as images until what they show changes, lane
// notes are found by start order, and only what meets the visible area is drawn.
#include "editors/ArrangeView.h"
#include <cmath>
#include "editors/ClipTiming.h"
#include "editors/TrackColours.h"
#include "model/SongEditing.h"

namespace
{
const juce::Colour backgroundColour (0xff15181d);
// The lane colours are nearly transparent (alpha 0x18 is 24 of 255) because lanes are filled after
// the grid, which has to show through.
const juce::Colour currentLaneColour (0x1859c3ff);
const juce::Colour laneColour (0x08ffffff);
const juce::Colour laneLineColour (0xff2a2e35);
const juce::Colour dropColour (0xff59c3ff);
const juce::Colour missingColour (0xffe05a5a);
const juce::Colour headerColour (0xff22262d);
const juce::Colour currentHeaderColour (0xff2b3340);
const juce::Colour muteColour (0xffb84a3a);
const juce::Colour soloColour (0xffc9a227);
const juce::Colour buttonOffColour (0xff3a404a);
const juce::Colour barLabelColour (0xffd3d3d3);

// Images wider than this are not kept: such a block or clip is drawn within the view.
constexpr int widestKeptImage = 2048;

// Folds the note count and each note's start, length and pitch into one number, so an image key
// can notice edits without storing the notes. Other note fields do not enter it: if the miniature
// starts to show one, it must be mixed in here or old images will stay.
juce::uint64 hashNotes (const std::vector<Note>& notes)
{
    juce::uint64 h = 1469598103934665603ULL;
    auto mix = [&h] (juce::uint64 v) { h = (h ^ v) * 1099511628211ULL; };
    mix (notes.size());
    for (const auto& n : notes)
    {
        juce::uint64 bits = 0;
        // The raw bits are hashed, so even a tiny move of a note counts as a change. Converting to
        // an integer would lose the fraction.
        std::memcpy (&bits, &n.start, sizeof bits);
        mix (bits);
        std::memcpy (&bits, &n.length, sizeof bits);
        mix (bits);
        mix ((juce::uint64) n.pitch);
    }
    return h;
}

// The pattern's notes as bars across a block's note area, for the pattern time the block
// shows. `beatX` gives the x of a block-relative beat; notes outside [fromX, toX) are skipped.
void drawMiniatureNotes (juce::Graphics& g, const Pattern& pattern, const PatternBlock& block, double visible,
                         juce::Rectangle<float> bounds, const std::function<double (double)>& beatX, float fromX, float toX)
{
    if (pattern.notes.empty())
        return;
    // The range covers the whole pattern and not just the part shown, so trimming or splitting a
    // block does not shift its notes up or down.
    int low = 127, high = 0;
    for (const auto& n : pattern.notes)
    {
        low = juce::jmin (low, n.pitch);
        high = juce::jmax (high, n.pitch);
    }
    // The name takes the top 13 pixels. In a block 48 pixels high the notes then get 48 - 8 - 9 =
    // 31.
    const float top = bounds.getY() + 13.0f;
    const float a = juce::jmax (juce::jmax (bounds.getHeight() - 8.0f, 0.0f) - 9.0f, 0.0f);
    const double o = block.offset, end = block.offset + visible;
    juce::RectangleList<float> bars;
    for (const auto& n : pattern.notes)
    {
        // A note is shown if it starts within the block's window, and its tail is cut at the
        // window's end. With offset 4 and 4 beats visible, a note at 7 lasting 3 is drawn from 3
        // to 4, while one starting at 3.5 is skipped although it rings on. The 1e-9 absorbs
        // rounding left by splits.
        if (n.start < o - 1e-9 || n.start >= end - 1e-9)
            continue;
        const float x0 = (float) beatX (n.start - o);
        const float x1 = (float) beatX (juce::jmin (n.start + n.length, end) - o);
        if (x1 < fromX || x0 > toX)
            continue;
        // The lowest pitch sits 2 pixels, one bar height, above the bottom and the highest at the
        // top: with a of 31 they land at top + 29 and top. A pattern with a single pitch is
        // centred, which also avoids dividing by zero.
        const float y = high == low ? top + a / 2.0f
                                    : top + a - (float) (n.pitch - low) / (float) (high - low) * (a - 2.0f) - 2.0f;
        // Half a pixel is taken off so that repeated notes stay apart, and the minimum of 1.5
        // keeps very short ones visible when zoomed out.
        bars.addWithoutMerging ({ x0, y, juce::jmax (x1 - x0 - 0.5f, 1.5f), 2.0f });
    }
    g.fillRectList (bars);
}

// The block's face: its fill, the miniature of its notes and its name.
void drawBlockFace (juce::Graphics& g, const Pattern& pattern, const PatternBlock& block, double visible,
                    juce::Rectangle<float> bounds, juce::Colour colour, double pixelsPerBeat, float fromX, float toX)
{
    g.setColour (colour.withAlpha ((juce::uint8) 0x47));
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (colour.brighter (0.4f));
    const double x = bounds.getX();
    // Beats are placed relative to bounds, so the same code draws into a kept image, where bounds
    // starts at 0, and straight into the view.
    drawMiniatureNotes (g, pattern, block, visible, bounds, [x, pixelsPerBeat] (double b) { return x + b * pixelsPerBeat; },
                        fromX, toX);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (pattern.name, juce::Rectangle<float> (bounds.getX() + 5.0f, bounds.getY() + 1.0f,
                                                      juce::jmax (bounds.getWidth() - 10.0f, 0.0f), 12.0f),
                juce::Justification::centredLeft, true);
}

// The clip's fill and its overview columns from column `from` to `to` (bounds-relative
// pixels, from 2); `beatOfColumn` gives the beat at a bounds-relative x.
void drawClipFace (juce::Graphics& g, const AudioClip& clip, double beatsPerSecond, juce::Rectangle<float> bounds,
                   juce::Colour colour, const std::function<double (double)>& beatOfColumn, int from, int to)
{
    g.setColour (backgroundColour.interpolatedWith (colour, 0.22f));
    g.fillRoundedRectangle (bounds, 4.0f);
    // The background is already filled, so a clip whose sound is missing or has no peaks still
    // shows as a plain box.
    if (clip.sound == nullptr || clip.sound->peaks.empty())
        return;
    const auto& peaks = clip.sound->peaks;
    const int n = (int) peaks.size();
    const double rate = clip.sound->sampleRate;
    const float top = bounds.getY() + 3.0f;
    const float h = juce::jmax (juce::jmax (bounds.getHeight() - 6.0f, 0.0f) - 10.0f, 0.0f);
    const float centre = top + 10.0f + h / 2.0f;
    // Column height follows the clip's gain up to 1.6, after which louder settings look the same.
    // With h at 30, gain 1 gives a half-height of 15 and gain 2 gives 24.
    const float scale = juce::jmin (clip.gain, 1.6f) * h / 2.0f;
    // Turns a column into a time in the sound: column to beat, beat to seconds since the clip's
    // start, plus the part trimmed off the front. For a clip at beat 4 with offset 0.5 and 2 beats
    // per second, beat 6 is (6 - 4) / 2 + 0.5 = 1.5 seconds.
    auto seconds = [&] (int c) { return (juce::jmax (beatOfColumn (c), 0.0) - clip.start) / beatsPerSecond + clip.offset; };
    g.setColour (colour.brighter (0.3f).withAlpha (0.85f));
    juce::RectangleList<float> columns;
    // The end of one column is reused as the start of the next, so neighbours share an exact edge
    // and each step needs one conversion.
    double next = seconds (from);
    for (int c = from; c < to; ++c)
    {
        const double s = next;
        next = seconds (c + 1);
        // The times become indices into the peak blocks, with i1 exclusive. The loop bound reads
        // at least one block when zoomed in so far that several columns share it, and taking the
        // loudest keeps short hits visible when zoomed out. Past the sound's end the clamp repeats
        // the last block.
        const int i0 = juce::jlimit (0, n - 1, (int) (rate * s / audioPeakBlockSize));
        const int i1 = 1 + (int) (rate * next / audioPeakBlockSize);
        float peak = 0.0f;
        for (int i = i0, stop = juce::jmax (i0 + 1, juce::jmin (n, i1)); i < stop; ++i)
            peak = juce::jmax (peak, peaks[(size_t) i]);
        // Half a pixel is the minimum, so silence still draws as a line one pixel high.
        const float half = juce::jmax (juce::jmin (peak, 1.0f) * scale, 0.5f);
        columns.addWithoutMerging ({ bounds.getX() + (float) c, centre - half, 1.0f, 2.0f * half });
    }
    g.fillRectList (columns);
}
} // namespace

// Both separators are stripped, so a path saved on Windows also gives its file name on other
// systems. fromLastOccurrenceOf returns the whole text when the separator is absent, which leaves
// a bare name as it is.
juce::String ArrangeView::fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
}

// Empty at unity gain, which callers use to leave the label out. A gain of 2 reads "+6.0 dB" and
// 0.5 reads "-6.0 dB". Zero is handled before the logarithm, which would be minus infinity, and
// shows the floor of -60.
juce::String ArrangeView::gainLabel (float gain)
{
    if (std::abs (gain - 1.0f) <= 1e-4f)
        return {};
    const double db = gain <= 0.0f ? -60.0 : juce::jmax (-60.0, 20.0 * std::log10 ((double) gain));
    return juce::String (gain >= 1.0f ? "+" : "") + juce::String (db, 1) + " dB";
}

void ArrangeView::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    const auto area = contentArea();
    {
        // The clip to the content area ends with this scope. Headers, ruler and playhead are
        // painted afterwards, outside that clip and over the lanes.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area.getSmallestIntegerContainer());
        paintGrid (g, area);
        paintLanes (g, area);
        // A negative dropLane means that nothing is being dragged in. Otherwise it is a position
        // among the shown lanes, as laneTop expects, not a track number.
        if (dropLane >= 0)
        {
            const float top = laneTop (dropLane);
            g.setColour (dropColour.withAlpha (0.12f));
            g.fillRect (area.getX(), top, area.getWidth(), laneHeight() - 1.0f);
            g.setColour (dropColour);
            g.fillRect ((float) xAtBeat (dropBeat) - 1.0f, top, 2.0f, laneHeight() - 1.0f);
        }
        if (dragMode == rubberBand)
        {
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.fillRect (rubberBandArea);
            g.setColour (juce::Colours::white.withAlpha (0.6f));
            g.drawRect (rubberBandArea, 1.0f);
        }
    }
    paintHeaders (g);
    paintRuler (g);
    paintPlayhead (g);
    g.setColour (juce::Colour (0xff808080));
    g.drawRect (getLocalBounds(), 1);
}

void ArrangeView::paintLanes (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto order = shownTracks();
    const int current = host->currentTrack ? host->currentTrack() : -1;
    const float h = laneHeight();
    for (int p = 0; p < (int) order.size(); ++p)
    {
        // Two numberings meet here: p is the lane's place on screen and decides the y position,
        // while t is the track it shows and indexes the song and the image lists.
        const int t = order[(size_t) p];
        const float top = laneTop (p);
        if (top >= area.getBottom() || top + h <= area.getY())
            continue;
        g.setColour (t == current ? currentLaneColour : laneColour);
        g.fillRect (area.getX(), top, area.getWidth(), h - 1.0f);
        g.setColour (laneLineColour);
        g.fillRect (area.getX(), top + h - 1.0f, area.getWidth(), 1.0f);

        // Images are kept by list position. After a deletion a slot may hold another block's
        // picture; the key comparison in paintPatternBlock notices this and redraws it. The resize
        // must come first, because that method indexes the list unchecked.
        auto& blocks = blockImages[(size_t) t];
        blocks.resize (song().blocks[(size_t) t].size());
        for (int b = 0; b < (int) song().blocks[(size_t) t].size(); ++b)
            if (findPattern (song(), song().blocks[(size_t) t][(size_t) b].patternId) != nullptr)
                paintPatternBlock (g, p, t, b);
        clipImages[(size_t) t].resize (song().audioClips[(size_t) t].size());
        for (int c = 0; c < (int) song().audioClips[(size_t) t].size(); ++c)
            paintAudioClip (g, p, t, c);
        // Loose notes come last, so they lie over the blocks and clips of the lane.
        paintTrackNotes (g, p, t, area);
    }
}

void ArrangeView::paintPatternBlock (juce::Graphics& g, int lane, int track, int index)
{
    const auto& block = song().blocks[(size_t) track][(size_t) index];
    const auto* pattern = findPattern (song(), block.patternId);
    if (pattern == nullptr)
        return;
    const auto bounds = blockBounds (lane, block);
    const float viewRight = (float) getWidth();
    auto& kept = blockImages[(size_t) track][(size_t) index];
    if (bounds.getRight() < headerWidth() || bounds.getX() > viewRight)
    {
        kept = {};   // only what is in view keeps an image
        return;
    }
    const auto colour = trackColour (track);
    const double visible = patternBlockLength (song(), block);

    // Rounded up plus one pixel, so the right and bottom edges are not cut off when the bounds
    // have a fraction.
    const int w = (int) std::ceil (bounds.getWidth()) + 1, h = (int) std::ceil (bounds.getHeight()) + 1;
    if (w <= widestKeptImage && h > 0)
    {
        // The key has to hold everything the face depends on, or a stale picture stays on screen.
        // Editing a pattern leaves its address the same, so its notes and name are hashed as well.
        // The block's start is left out on purpose: moving or scrolling a block reuses its image.
        const ImageKey key { pattern, hashNotes (pattern->notes) ^ (juce::uint64) pattern->name.hashCode64(),
                             block.offset, visible, pixelsPerBeat, 0.0, w, h, colour.getARGB() };
        if (! kept.drawn || ! (kept.key == key))
        {
            kept.key = key;
            // The last argument clears the image to transparent, which the rounded corners and the
            // see-through fill rely on.
            kept.image = juce::Image (juce::Image::ARGB, w, h, true);
            juce::Graphics ig (kept.image);
            drawBlockFace (ig, *pattern, block, visible, { 0.0f, 0.0f, bounds.getWidth(), bounds.getHeight() }, colour,
                           pixelsPerBeat, 0.0f, (float) w);
            kept.drawn = true;
        }
        // Whole-pixel positions copy the image without resampling, so it stays sharp while
        // scrolling.
        g.drawImageAt (kept.image, (int) std::round (bounds.getX()), (int) std::round (bounds.getY()));
    }
    else
    {
        drawBlockFace (g, *pattern, block, visible, bounds, colour, pixelsPerBeat, headerWidth(), viewRight);
    }

    // The outline is drawn outside the kept image, so selecting a block does not force its
    // miniature to be drawn again.
    const bool selected = selectedBlocks.count ({ track, index }) > 0;
    g.setColour (selected ? juce::Colours::white : colour.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (bounds, 4.0f, selected ? 1.8f : 1.0f);
}

void ArrangeView::paintAudioClip (juce::Graphics& g, int lane, int track, int index)
{
    const auto& clip = song().audioClips[(size_t) track][(size_t) index];
    const auto bounds = clipBounds (lane, clip);
    const float viewRight = (float) getWidth();
    auto& kept = clipImages[(size_t) track][(size_t) index];
    if (bounds.getRight() < headerWidth() || bounds.getX() > viewRight)
    {
        kept = {};
        return;
    }
    const auto colour = trackColour (track);
    const double bps = clipBeatsPerSecond (song(), clip);
    const bool hasSound = clip.sound != nullptr;
    // Two pixels are left free on either side, which is why the columns start at 2.
    const int columns = (int) std::floor (juce::jmax (bounds.getWidth() - 4.0f, 0.0f));

    const int w = (int) std::ceil (bounds.getWidth()) + 1, h = (int) std::ceil (bounds.getHeight()) + 1;
    if (w <= widestKeptImage && h > 0)
    {
        // The gain is stored in whole millionths, so 0.5 becomes 500000 and fits the key's integer
        // field. The sound is compared by address, so loading one for a missing clip changes the
        // key and redraws the face. Fades, selection and label are absent because they are painted
        // over the image each time.
        const ImageKey key { clip.sound.get(), (juce::uint64) juce::roundToInt (clip.gain * 1.0e6f), clip.offset,
                             clip.length, bps, pixelsPerBeat, w, h, colour.getARGB() };
        if (! kept.drawn || ! (kept.key == key))
        {
            kept.key = key;
            kept.image = juce::Image (juce::Image::ARGB, w, h, true);
            juce::Graphics ig (kept.image);
            const double start = clip.start, ppb = pixelsPerBeat;
            // The image's left edge stands for the clip's own start, so its columns do not depend
            // on where the view is scrolled.
            drawClipFace (ig, clip, bps, { 0.0f, 0.0f, bounds.getWidth(), bounds.getHeight() }, colour,
                          [start, ppb] (double c) { return start + c / ppb; }, 2, 2 + columns);
            kept.drawn = true;
        }
        g.drawImageAt (kept.image, (int) std::round (bounds.getX()), (int) std::round (bounds.getY()));
    }
    else
    {
        // Too wide to keep: only the columns inside the view, counted from the clip's left.
        const int from = (int) juce::jmax (2.0f, std::floor (headerWidth() - bounds.getX()));
        const int to = (int) juce::jmin ((float) (2 + columns), std::ceil (viewRight - bounds.getX()));
        const double x = bounds.getX();
        drawClipFace (g, clip, bps, bounds, colour, [this, x] (double c) { return beatAtX (x + c); }, from, to);
    }

    // Pixels per second of the clip, needed because fades are in seconds. At 2 beats per second
    // and 40 pixels per beat this is 80, so a fade of 0.5 seconds is 40 pixels wide.
    const float s = (float) (bps * pixelsPerBeat);
    const float x = bounds.getX(), y = bounds.getY(), right = bounds.getRight(), bottom = bounds.getBottom();
    const float fx = x + s * clip.fadeIn, gx = right - s * clip.fadeOut;
    // The dark triangle covers the part of the clip that the fade takes away, and the light edge
    // line traces the level from silence to full or back.
    auto drawFade = [&g] (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, juce::Line<float> edge) {
        juce::Path triangle;
        triangle.addTriangle (a, b, c);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
        g.fillPath (triangle);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
        g.drawLine (edge, 1.2f);
    };
    if (clip.fadeIn > 0.0f)
        drawFade ({ x, y }, { fx, y }, { x, bottom }, { x, bottom, fx, y });
    if (clip.fadeOut > 0.0f)
        drawFade ({ gx, y }, { right, y }, { right, bottom }, { gx, y, right, bottom });
    const bool selected = selectedClips.count ({ track, index }) > 0;
    if (selected || mouseOver)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xd9));
        // The handles sit at the inner ends of the fades. Keeping them at least 4 pixels from the
        // clip's sides leaves them visible when a fade has no length yet.
        g.fillRect (juce::jmax (fx, x + 4.0f) - 3.0f, y + 1.0f, 6.0f, 6.0f);
        g.fillRect (juce::jmin (gx, right - 4.0f) - 3.0f, y + 1.0f, 6.0f, 6.0f);
    }
    // Selection takes precedence over the missing-file colour; the label below still says
    // "missing: " in that case.
    g.setColour (selected ? juce::Colours::white : hasSound ? colour.withAlpha ((juce::uint8) 0xcc) : missingColour);
    g.drawRoundedRectangle (bounds, 4.0f, selected ? 1.8f : 1.0f);

    auto label = (hasSound ? juce::String() : juce::String ("missing: ")) + fileNameOf (clip.path);
    if (const auto gainText = gainLabel (clip.gain); gainText.isNotEmpty())
        label << "   " << gainText;
    if (clip.stretch && clip.sourceBpm > 0.0)
        label << "   stretched from " << juce::String (clip.sourceBpm, 1) << " bpm";
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (label, juce::Rectangle<float> (x + 8.0f, y + 1.0f, juce::jmax (bounds.getWidth() - 16.0f, 0.0f), 12.0f),
                juce::Justification::centredLeft, true);
}

void ArrangeView::paintTrackNotes (juce::Graphics& g, int lane, int track, juce::Rectangle<float> area)
{
    const auto& notes = song().notes[(size_t) track];
    if (notes.empty())
        return;
    const auto [low, high] = pitchRangeOf (track);
    auto& index = trackIndices[(size_t) track];
    // The index has to be brought up to date with the current notes before the search, since what
    // it hands back are positions in this same list.
    index.update (notes);
    juce::RectangleList<float> plain, chosen;
    // The search begins one pixel's worth of beats early, 0.025 at 40 pixels per beat, to include
    // notes that end right at the left edge.
    const double from = beatAtX (area.getX()) - 1.0 / pixelsPerBeat, to = beatAtX (area.getRight());
    const float top = laneTop (lane), height = laneHeight();
    index.forEachOverlapping (notes, from, to, [&] (int i) {
        // The index selects by time. The drawn rectangle is tested again here because it may
        // differ slightly from the note's exact span.
        const auto r = noteBoundsIn (top, height, notes[(size_t) i], low, high);
        if (r.getX() > area.getRight() || r.getRight() < area.getX())
            return;
        (selectedNotes.count ({ track, i }) > 0 ? chosen : plain).addWithoutMerging (r);
    });
    // Notes are collected in two lists so each colour is filled in one call, with selected notes
    // drawn last and therefore on top.
    g.setColour (trackColour (track));
    g.fillRectList (plain);
    g.setColour (juce::Colours::white);
    g.fillRectList (chosen);
}

void ArrangeView::paintHeaders (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state (g);
    const float hw = headerWidth();
    // Headers scroll vertically with the lanes, so the clip keeps a partly hidden one from being
    // painted over the ruler.
    g.reduceClipRegion (juce::Rectangle<float> (0.0f, rulerHeight, hw, (float) getHeight() - 32.0f).getSmallestIntegerContainer());
    const auto order = shownTracks();
    const int current = host->currentTrack ? host->currentTrack() : -1;
    const float h = laneHeight();
    const juce::Font nameFont (11.0f, juce::Font::bold), letterFont (10.0f, juce::Font::bold), barFont (8.5f);
    for (int p = 0; p < (int) order.size(); ++p)
    {
        const int t = order[(size_t) p];
        const float y = laneTop (p);
        if (y >= (float) getHeight() || y + h <= rulerHeight)
            continue;
        const auto colour = trackColour (t);
        g.setColour (t == current ? currentHeaderColour : headerColour);
        g.fillRect (0.0f, y, hw - 2.0f, h - 1.0f);
        g.setColour (colour);
        g.fillRect (0.0f, y, 4.0f, h - 1.0f);

        g.setColour (juce::Colours::white);
        g.setFont (nameFont);
        // Without a naming callback the header shows the track's number counted from 1.
        g.drawText (host->trackName ? host->trackName (t) : juce::String (t + 1),
                    juce::Rectangle<float> (8.0f, y, juce::jmax (juce::jmax (hw - 10.0f, 0.0f) - 44.0f, 0.0f), 18.0f),
                    juce::Justification::centredLeft, true);

        g.setFont (letterFont);
        for (int i = 0; i < 2; ++i)
        {
            // Mute is button 0 and solo is button 1, 20 pixels further right: with a header 160
            // wide they start at 118 and 138. The same numbers are passed to trackFlag, so the
            // order here has to match the host's.
            const juce::Rectangle<float> button (hw - 42.0f + 20.0f * (float) i, y + 3.0f, 17.0f, 14.0f);
            const bool on = host->trackFlag && host->trackFlag (t, i);
            g.setColour (on ? (i == 0 ? muteColour : soloColour) : buttonOffColour);
            g.fillRoundedRectangle (button, 2.0f);
            g.setColour (juce::Colours::white);
            g.drawText (i == 0 ? "M" : "S", button, juce::Justification::centred, false);
        }

        g.setFont (barFont);
        for (int j = 0; j < 2; ++j)
        {
            const float x = j == 0 ? 8.0f : 78.0f;
            g.setColour (backgroundColour);
            g.fillRect (x, y + 24.0f, 62.0f, 9.0f);
            // If the host supplies no mixer values, the bars show full volume and centred pan.
            const float v = host->trackMix ? host->trackMix (t, j) : (j == 0 ? 1.0f : 0.0f);
            g.setColour (colour.withAlpha ((juce::uint8) 0xd9));
            // Volume fills the bar from the left and is clamped to its 62 pixels. Pan is a marker
            // 3 pixels wide around the middle: -1 centres it on the left end, 0 at 31 and 1 on the
            // right end.
            if (j == 0)
                g.fillRect (x, y + 24.0f, juce::jlimit (0.0f, 1.0f, v) * 62.0f, 9.0f);
            else
                g.fillRect (x + 31.0f + v * 31.0f - 1.5f, y + 24.0f, 3.0f, 9.0f);
            g.setColour (barLabelColour);
            g.drawText (j == 0 ? "vol" : "pan", juce::Rectangle<float> (x, y + 15.0f, 62.0f, 9.0f),
                        juce::Justification::centredLeft, true);
        }
    }
}

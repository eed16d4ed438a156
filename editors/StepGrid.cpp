/*
 * Draws the open pattern as a grid, one row per key and one column per step, and turns clicks and
 * drags into note edits. No cell state is kept: rows, step count and lit cells are worked out
 * afresh from the pattern, so painting and hit testing agree. A mouse press picks the mode of the
 * gesture and a drag repeats it; both go through setCell, which takes the undo step, changes the
 * notes, then reports the edit. The pattern is looked up by its id each time, and code that needs
 * it copes with finding none.
 */
#include "editors/StepGrid.h"
#include "editors/TrackColours.h"
#include <array>
#include <cmath>

namespace
{
const juce::Colour background (0xff15171b);
const juce::Colour labelBackground (0xff22262d);
const juce::Colour evenBeatCell (0xff353b45);
const juce::Colour oddBeatCell (0xff2c3139);
const juce::Colour grey (0xff808080);

struct DrumRow
{
    int pitch;
    const char* name;
};

const DrumRow drumRows[] = { { 49, "Crash" }, { 51, "Ride" }, { 46, "Open hat" }, { 42, "Closed hat" },
                             { 39, "Clap" }, { 38, "Snare" }, { 37, "Rimshot" }, { 50, "High tom" },
                             { 47, "Mid tom" }, { 43, "Low tom" }, { 36, "Kick" }, { 56, "Cowbell" },
                             { 54, "Tambourine" } };

juce::String keyName (int pitch)
{
    static const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (names[pitch % 12]) + juce::String (pitch / 12 - 1);
}

// A note that starts a hair before a boundary counts in the later step.
constexpr double boundarySlack = 0.000001;
} // namespace

StepGrid::StepGrid (EditorHost* h) : host (h)
{
    swing.setSliderStyle (juce::Slider::LinearBar);
    swing.setRange (0.0, 100.0, 1.0);
    swing.setTextValueSuffix ("% swing");
    swing.setDoubleClickReturnValue (true, 0.0);
    swing.setTooltip ("Swing: the off sixteenths of each beat play late, for a shuffle (66% is about a triplet feel). "
                      "The steps stay where they are. Double-click: none");
    swing.setColour (juce::Slider::trackColourId, juce::Colour (0xff2f6fa8));
    // Runs once as a drag begins, so the many value changes that follow share one undo step.
    swing.onDragStart = [this] {
        if (host->beforeEdit)
            host->beforeEdit();
    };
    swing.onValueChange = [this] {
        if (auto* p = openPattern())
        {
            p->swing = swing.getValue() / 100.0;
            if (host->afterEdit)
                host->afterEdit();
        }
    };
    addAndMakeVisible (swing);
}

StepGrid::~StepGrid() = default;

Pattern* StepGrid::openPattern() const
{
    return findPattern (*host->song, host->openPatternId);
}

float StepGrid::cellWidth() const
{
    // Columns share the width less 128 px but stay at least 12 px wide. At 768 px, 16 steps get
    // 640 / 16 = 40; 64 steps would get 10, so they take 12 and run off the right side.
    return juce::jmax (12.0f, (float) (getWidth() - 128) / (float) juce::jmax (1, stepCount()));
}

int StepGrid::stepCount() const
{
    const auto* p = openPattern();
    if (p == nullptr)
        return 0;
    const auto n = (int) std::round (p->length / step());
    return juce::jmin (maxSteps, n > 0 ? n : 1);
}

std::vector<StepGrid::StepRow> StepGrid::rows() const
{
    std::vector<StepRow> result;
    const auto* p = openPattern();
    if (isDrumTrack && isDrumTrack (currentTrack()))
    {
        for (const auto& d : drumRows)
            result.push_back ({ d.pitch, d.name });
        // Notes on keys outside the table get rows of their own at the end. The search covers rows
        // already added, so each key gets one.
        if (p != nullptr)
            for (const auto& n : p->notes)
                if (std::none_of (result.begin(), result.end(), [&] (const StepRow& r) { return r.pitch == n.pitch; }))
                    result.push_back ({ n.pitch, "Note " + juce::String (n.pitch) });
        return result;
    }
    int bottom = 60, top = 72;
    if (p != nullptr && ! p->notes.empty())
    {
        int low = 127, high = 0;
        for (const auto& n : p->notes)
        {
            low = juce::jmin (low, n.pitch);
            high = juce::jmax (high, n.pitch);
        }
        // From the C at or below the lowest note up to the highest note, spanning at least an
        // octave: 62 to 65 gives 60 to 72, and 62 to 79 gives 60 to 79.
        bottom = low - low % 12;
        top = juce::jmax (bottom + 12, high);
    }
    for (int pitch = juce::jmin (top, 127); pitch >= bottom; --pitch)
        result.push_back ({ pitch, keyName (pitch) });
    return result;
}

int StepGrid::rowOfKey (int pitch) const
{
    const auto all = rows();
    for (size_t r = 0; r < all.size(); ++r)
        if (all[r].pitch == pitch)
            return (int) r;
    return -1;
}

juce::Point<float> StepGrid::cellCentre (int row, int s) const
{
    const float cw = cellWidth();
    return { (float) labelWidth + (float) s * cw + cw / 2.0f, (float) (headerHeight + rowHeight * row + rowHeight / 2) };
}

bool StepGrid::cellAt (juce::Point<float> point, int& row, int& s) const
{
    if (point.x < (float) labelWidth || point.y < (float) headerHeight)
        return false;
    row = (int) std::floor ((point.y - (float) headerHeight) / (float) rowHeight);
    s = (int) std::floor ((point.x - (float) labelWidth) / cellWidth());
    // row and s are already written when this returns false for a cell outside the grid, so
    // callers must test the result before using them.
    return row >= 0 && row < (int) rows().size() && s >= 0 && s < stepCount();
}

int StepGrid::findNote (int row, int s) const
{
    const auto all = rows();
    if (row < 0 || row >= (int) all.size())
        return -1;
    return findNoteOfKey (all[(size_t) row].pitch, s);
}

int StepGrid::findNoteOfKey (int pitch, int s) const
{
    const auto* p = openPattern();
    if (p == nullptr)
        return -1;
    // The first match in list order wins, and paint lights a cell by the same rule, so an edit
    // reaches the note that is shown.
    for (size_t i = 0; i < p->notes.size(); ++i)
    {
        const auto& n = p->notes[i];
        if (n.pitch == pitch && stepOf (n.start) == s)
            return (int) i;
    }
    return -1;
}

int StepGrid::stepOf (double start) const
{
    // The step s with g s - slack <= start < g (s + 1) - slack, rounding mended both ways.
    const double g = step();
    // With a step of 0.25, a note at 0.4999995 becomes 0.5000005 / 0.25, just over 2, so it counts
    // in step 2 rather than step 1.
    auto s = (int) std::floor ((start + boundarySlack) / g);
    if (start < g * s - boundarySlack)
        --s;
    else if (start >= g * (s + 1) - boundarySlack)
        ++s;
    return s;
}

void StepGrid::setCell (int row, int s, bool on, bool accent)
{
    const auto all = rows();
    if (openPattern() == nullptr || row < 0 || row >= (int) all.size() || s < 0 || s >= stepCount())
        return;
    const int existing = findNoteOfKey (all[(size_t) row].pitch, s);
    // Nothing to change, so no undo step is taken; a drag can call this again and again within one
    // cell. An accent on an existing note passes, to toggle its loudness below.
    if ((on && existing >= 0 && ! accent) || (! on && existing < 0))
        return;

    // Within a draw or erase gesture only the first real change takes an undo step, so the whole
    // stroke is undone at once. mouseDown clears undoPushed for the next one.
    if (dragMode == 0 || ! undoPushed)
        if (host->beforeEdit)
            host->beforeEdit();
    undoPushed = true;

    // The undo step copied the song, so the pattern is looked up only now.
    auto& notes = openPattern()->notes;
    const int pitch = all[(size_t) row].pitch;
    if (! on)
    {
        notes.erase (notes.begin() + existing);
    }
    else if (existing < 0)
    {
        Note n;
        n.pitch = pitch;
        n.start = step() * s;
        n.length = step();
        n.velocity = accent ? 1.0f : 0.8f;
        n.slide = false;
        notes.push_back (n);
        if (host->auditionNote)
        {
            host->auditionNote (currentTrack(), pitch, true);
            // The grid may be destroyed within the 150 ms before the note is released; the weak
            // reference then yields null and the callback does nothing.
            juce::WeakReference<StepGrid> self (this);
            juce::Timer::callAfterDelay (150, [self, pitch] {
                if (auto* grid = self.get())
                    if (grid->host->auditionNote)
                        grid->host->auditionNote (grid->currentTrack(), pitch, false);
            });
        }
    }
    else
    {
        auto& v = notes[(size_t) existing].velocity;
        // Toggles between accented and plain: 1.0 falls to 0.8, and anything up to 0.9 rises to
        // 1.0. paint uses the same 0.9 to pick the loud stamp.
        v = v > 0.9f ? 0.8f : 1.0f;
    }
    if (host->afterEdit)
        host->afterEdit();
    repaint();
}

void StepGrid::mouseDown (const juce::MouseEvent& e)
{
    undoPushed = false;
    int row = 0, s = 0;
    if (! cellAt (e.position, row, s))
        return;
    // dragMode 1 draws, 2 erases and 0 ignores drags. The first cell sets the mode, so a stroke
    // does not flip each cell it crosses; a Shift press leaves it at 0, so an accent toggles once.
    if (e.mods.isPopupMenu())
    {
        dragMode = 2;
        setCell (row, s, false, false);
    }
    else if (e.mods.isShiftDown())
    {
        setCell (row, s, true, true);
    }
    else if (findNote (row, s) < 0)
    {
        dragMode = 1;
        setCell (row, s, true, false);
    }
    else
    {
        dragMode = 2;
        setCell (row, s, false, false);
    }
}

void StepGrid::mouseDrag (const juce::MouseEvent& e)
{
    int row = 0, s = 0;
    if (dragMode != 0 && cellAt (e.position, row, s))
        setCell (row, s, dragMode == 1, false);
}

void StepGrid::mouseUp (const juce::MouseEvent&)
{
    dragMode = 0;
}

void StepGrid::visibilityChanged()
{
    if (isVisible())
        ticks.start();
    else
        ticks.stop();
}

void StepGrid::tick()
{
    // Only the playing column moves on its own: a still transport needs no repaint.
    const bool playing = host->isPlaying && host->isPlaying();
    // wasPlaying gives one more repaint after playback stops, which wipes the playhead outline.
    if (playing || wasPlaying)
        repaint();
    wasPlaying = playing;
}

void StepGrid::resized()
{
    swing.setBounds (2, 2, 116, 22);
}

void StepGrid::paint (juce::Graphics& g)
{
    g.fillAll (background);
    const auto* p = openPattern();
    if (p == nullptr)
    {
        g.setColour (grey);
        g.setFont (14.0f);
        g.drawText ("Open or make a pattern to draw its steps", getLocalBounds(), juce::Justification::centred);
        return;
    }

    const int steps = stepCount();
    const float cw = cellWidth();
    const double gs = step();
    // Steps per beat, then per bar: a step of 0.25 with 4 beats to the bar gives 4 and 16. Step 20
    // is then labelled 2.2, from 20 / 16 + 1 and 4 / 4 + 1.
    const int k = juce::jmax (1, (int) std::round (1.0 / gs));
    const int K = k * juce::jmax (1, host->song->beatsPerBar);

    g.setFont (10.0f);
    for (int s = 0; s < steps; s += k)
    {
        const auto x = (float) labelWidth + (float) s * cw + 2.0f;
        if (x > (float) getWidth())
            break;
        const juce::Rectangle<float> box (x, 4.0f, 40.0f, 16.0f);
        if (s % K == 0)
        {
            g.setColour (juce::Colours::white);
            g.drawText (juce::String (s / K + 1), box, juce::Justification::centredLeft, true);
        }
        else
        {
            g.setColour (grey);
            g.drawText (juce::String (s / K + 1) + "." + juce::String ((s % K) / k + 1), box,
                        juce::Justification::centredLeft, true);
        }
    }

    double playing = -1.0;
    // Wrapped to the pattern's length: beat 9.5 in a pattern of 4 becomes 1.5. The -1 left
    // otherwise means no column is outlined.
    if (host->isPlaying && host->isPlaying() && host->playheadBeat && p->length > 0.0)
        playing = std::fmod (juce::jmax (0.0, host->playheadBeat()), p->length);

    // Which cells are lit, and how loud, looked up once per paint rather than per cell.
    const auto all = rows();
    // One flat array, row by row. Unlit is -1 rather than 0, because a note of velocity 0 still
    // lights its cell.
    std::vector<float> lit ((size_t) steps * all.size(), -1.0f);
    std::array<int, 128> rowOfPitch;
    rowOfPitch.fill (-1);
    for (size_t r = all.size(); r-- > 0;)
        rowOfPitch[(size_t) all[r].pitch] = (int) r;
    for (const auto& n : p->notes)
    {
        const int r = n.pitch >= 0 && n.pitch < 128 ? rowOfPitch[(size_t) n.pitch] : -1;
        const int s = stepOf (n.start);
        // The index is clamped so the reference stays inside the array even for a note with no row
        // or a start past the last step; the test below then leaves such a note out.
        auto& cell = lit[(size_t) juce::jmax (0, r) * (size_t) steps + (size_t) juce::jlimit (0, steps - 1, s)];
        if (r >= 0 && s >= 0 && s < steps && cell < 0.0f)
            cell = n.velocity;   // the first note of a cell is the one it shows
    }

    const auto colour = trackColour (currentTrack());
    const auto loud = colour.withMultipliedBrightness (1.25f);
    const auto soft = colour.withMultipliedBrightness (0.95f);
    // One column beyond the rounded-up count covers the partly visible edge, and the limit of
    // steps keeps the lookup within its own row of lit.
    const int lastVisible = juce::jmin (steps, (int) std::ceil ((float) (getWidth() - labelWidth) / cw) + 1);
    // The four kinds of cell are drawn once, then stamped: rounded corners cost far more
    // to fill one by one than a copy of their pixels. Scaled up, the stamps are drawn at
    // the screen's own pixel size so they stay sharp.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const bool stamped = std::abs (scale - 1.0f) < 0.01f;
    const int stampWidth = juce::jmax (1, (int) std::ceil ((cw - 4.0f) * scale));
    auto makeStamp = [&] (juce::Colour fill, bool strip) {
        juce::Image image (juce::Image::ARGB, stampWidth, juce::jmax (1, juce::roundToInt (20.0f * scale)), true);
        juce::Graphics sg (image);
        sg.addTransform (juce::AffineTransform::scale (scale));
        const juce::Rectangle<float> cell (0.0f, 0.0f, juce::jmax (0.0f, cw - 4.0f), 20.0f);
        sg.setColour (fill);
        sg.fillRoundedRectangle (cell, 3.0f);
        if (strip)
        {
            sg.setColour (juce::Colours::white);
            sg.fillRoundedRectangle (cell.withHeight (3.0f), 1.5f);
        }
        return image;
    };
    const juce::Image stamps[] = { makeStamp (evenBeatCell, false), makeStamp (oddBeatCell, false), makeStamp (soft, false),
                                   makeStamp (loud, true) };
    for (size_t r = 0; r < all.size(); ++r)
    {
        const int y = headerHeight + rowHeight * (int) r;
        if (y >= getHeight())
            break;
        g.setColour (labelBackground);
        g.fillRect (0, y + 1, 114, 24);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 230));
        g.setFont (12.0f);
        g.drawText (all[r].name, juce::Rectangle<int> (8, y, 106, 26), juce::Justification::centredLeft, true);

        g.setOpacity (1.0f);   // images are drawn with the opacity of the colour last set
        for (int s = 0; s < lastVisible; ++s)
        {
            const juce::Rectangle<float> cell ((float) labelWidth + (float) s * cw + 2.0f, (float) y + 3.0f,
                                               juce::jmax (0.0f, cw - 4.0f), 20.0f);
            const float v = lit[r * (size_t) steps + (size_t) s];
            // Unlit cells alternate in shade by beat: with k = 4, steps 0 to 3 are even and 4 to 7
            // odd.
            const auto& stamp = v < 0.0f ? ((s / k) % 2 == 0 ? stamps[0] : stamps[1]) : (v > 0.9f ? stamps[3] : stamps[2]);
            if (stamped)
                g.drawImageAt (stamp, juce::roundToInt (cell.getX()), y + 3);
            else
                g.drawImage (stamp, cell);
            // Half-open, so one column matches at a boundary: with a step of 0.25, a playhead at
            // 1.5 outlines step 6 and not step 5.
            if (playing >= 0.0 && gs * s <= playing && playing < gs * (s + 1))
            {
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 89));
                g.drawRoundedRectangle (cell, 3.0f, 1.5f);
                g.setOpacity (1.0f);   // the cells after it are stamped whole again
            }
        }
    }
}

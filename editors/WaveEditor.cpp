/*
 * Turns mouse gestures into edits of one cycle of samples, in one of two modes. A freehand stroke
 * writes samples straight into the frame, while a gesture in point mode adds, moves or removes a
 * control point and then computes the whole frame again from the points. Both paths end in
 * changed(), which repaints and hands the frame to the owner. beginStroke has to run before
 * continueStroke, because it sets the last sample written or the selected point from which the
 * drag goes on.
 */
#include "editors/WaveEditor.h"
#include "model/WaveShapes.h"
#include <algorithm>
#include <cmath>

WaveEditor::WaveEditor() : frame (makeSineFrame()) {}

WaveEditor::~WaveEditor() = default;

float WaveEditor::yOfValue (float value) const noexcept
{
    const float m = margin();
    // Value 1 lands on the top margin and -1 on the bottom one. At a height of 200 the margin is
    // 16, so 0 gives 168 * 1 * 0.5 + 16 = 100, the middle row.
    return ((float) getHeight() - 2.0f * m) * (1.0f - juce::jlimit (-1.0f, 1.0f, value)) * 0.5f + m;
}

float WaveEditor::valueOfY (float y) const noexcept
{
    const float m = margin();
    // The inverse of yOfValue: rows inside the margins clamp to 1 or -1. The divisor is held at 1
    // or more so that a component without height does not divide by zero.
    return juce::jlimit (-1.0f, 1.0f, 1.0f - 2.0f * (y - m) / std::max ((float) getHeight() - 2.0f * m, 1.0f));
}

int WaveEditor::indexOfX (float x) const noexcept
{
    const float w = getWidth() < 2 ? 1.0f : (float) getWidth();
    const float scaled = x / w * (float) waveFrameSize;
    // Written as a negated test so that a NaN ends at sample 0 as well, along with columns left of
    // the component.
    if (! (scaled > 0.0f))
        return 0;
    // The column at the full width scales to waveFrameSize, one past the last sample, hence the
    // cap.
    return std::min ((int) scaled, waveFrameSize - 1);
}

float WaveEditor::positionOfX (float x) const noexcept
{
    const float w = getWidth() < 2 ? 1.0f : (float) getWidth();
    // The upper limit stays below 1 because position 1 is position 0 of the next cycle.
    return juce::jlimit (0.0f, 0.999f, x / w);
}

void WaveEditor::setFrame (const WaveFrame& samples)
{
    frame = samples;
    points.clear();
    // The index belonged to the points just cleared and must not outlive them.
    selectedPoint = -1;
    if (pointMode)
        seedPointsFromFrame();
    repaint();
}

void WaveEditor::setPointMode (bool on)
{
    pointMode = on;
    selectedPoint = -1;
    if (on && points.empty())
        seedPointsFromFrame();
    repaint();
}

void WaveEditor::seedPointsFromFrame()
{
    points.clear();
    for (int k = 0; k < 8; ++k)
    {
        // Eighths are exact in binary, so rounding cannot shift the sample index, and the last
        // position, 0.875, stays inside the frame.
        const float x = (float) k * 0.125f;
        points.push_back ({ x, frame[(size_t) (int) (x * (float) waveFrameSize)] });
    }
}

int WaveEditor::pointAt (juce::Point<float> pixel) const
{
    int best = -1;
    float bestDistance = 12.0f;
    for (size_t i = 0; i < points.size(); ++i)
    {
        // The same mapping as in paint, so a click is measured from the centre of the circle on
        // screen.
        const juce::Point<float> at ((float) getWidth() * juce::jlimit (0.0f, 1.0f, points[i].x), yOfValue (points[i].value));
        const float d = at.getDistanceFrom (pixel);
        // The strict comparison leaves out a point exactly 12 pixels away and lets the lower index
        // win a tie.
        if (d < bestDistance)
        {
            bestDistance = d;
            best = (int) i;
        }
    }
    return best;
}

void WaveEditor::mouseDown (const juce::MouseEvent& e)
{
    if (pointMode && e.mods.isRightButtonDown())
        removePointAt (e.position);
    else
        beginStroke (e.position);
}

void WaveEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        continueStroke (e.position);
}

void WaveEditor::mouseUp (const juce::MouseEvent&)
{
    selectedPoint = -1;
    repaint();
}

void WaveEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (pointMode)
        removePointAt (e.position);
}

void WaveEditor::beginStroke (juce::Point<float> pixel)
{
    // Runs before anything is written, so the owner can still keep the old state. A drag does not
    // call it again, which makes a whole stroke one undo step.
    if (onBeforeEdit)
        onBeforeEdit();

    if (pointMode)
    {
        selectedPoint = pointAt (pixel);
        if (selectedPoint < 0)
        {
            // The new point goes at the end for now; the move below rebuilds the curve, which
            // sorts the points and corrects selectedPoint.
            points.push_back ({ positionOfX (pixel.x), valueOfY (pixel.y) });
            selectedPoint = (int) points.size() - 1;
        }
        moveSelectedPointTo (pixel);
        return;
    }

    lastIndex = indexOfX (pixel.x);
    lastValue = valueOfY (pixel.y);
    frame[(size_t) lastIndex] = lastValue;
    changed();
}

void WaveEditor::continueStroke (juce::Point<float> pixel)
{
    if (pointMode)
    {
        if (selectedPoint >= 0)
            moveSelectedPointTo (pixel);
        return;
    }

    // Every sample between the last one written and this one lies on a straight line, so a
    // quick movement leaves no gaps.
    const int c = indexOfX (pixel.x);
    const float f = valueOfY (pixel.y);
    // In the same column c - lastIndex would be a zero divisor, so the sample is written directly.
    // Otherwise, going from sample 10 at 0 to sample 14 at 1 writes 0, 0.25, 0.5, 0.75 and 1;
    // moving left works too, as both differences turn negative.
    if (c == lastIndex)
        frame[(size_t) c] = f;
    else
        for (int i = std::min (lastIndex, c); i <= std::max (lastIndex, c); ++i)
            frame[(size_t) i] = lastValue + (float) (i - lastIndex) / (float) (c - lastIndex) * (f - lastValue);
    lastIndex = c;
    lastValue = f;
    changed();
}

// Needs a valid selectedPoint, which both callers make sure of.
void WaveEditor::moveSelectedPointTo (juce::Point<float> pixel)
{
    // The neighbours fence the point in, so that points never change their order.
    const auto& self = points[(size_t) selectedPoint];
    float lo = 0.0f, hi = 0.999f;
    for (size_t i = 0; i < points.size(); ++i)
    {
        if ((int) i == selectedPoint)
            continue;
        const auto& other = points[i];
        // Points at an equal position are ordered by index. Neighbours at 0.25 and 0.5 confine the
        // point to 0.254 to 0.496.
        const bool before = other.x < self.x || (other.x == self.x && (int) i < selectedPoint);
        if (before)
            lo = std::max (lo, other.x + 0.004f);
        else
            hi = std::min (hi, other.x - 0.004f);
    }
    auto& moved = points[(size_t) selectedPoint];
    // Neighbours less than 0.008 apart leave no room between the limits; the point then keeps its
    // position and only its value follows the mouse.
    if (lo <= hi)
        moved.x = juce::jlimit (lo, hi, positionOfX (pixel.x));
    moved.value = valueOfY (pixel.y);
    rebuildFromPoints();
}

bool WaveEditor::removePointAt (juce::Point<float> pixel)
{
    const int index = pointAt (pixel);
    if (index < 0 || points.size() < 3)
        return false;
    // Comes after the checks, so a refused removal leaves no undo step.
    if (onBeforeEdit)
        onBeforeEdit();
    points.erase (points.begin() + index);
    selectedPoint = -1;
    rebuildFromPoints();
    return true;
}

void WaveEditor::rebuildFromPoints()
{
    // Sorting moves the points, so the selected one is remembered by its contents and looked up
    // again afterwards.
    ControlPoint selected {};
    const bool hadSelection = selectedPoint >= 0 && selectedPoint < (int) points.size();
    if (hadSelection)
        selected = points[(size_t) selectedPoint];
    std::stable_sort (points.begin(), points.end(), [] (const ControlPoint& a, const ControlPoint& b) { return a.x < b.x; });
    if (hadSelection)
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i].x == selected.x && points[i].value == selected.value)
            {
                selectedPoint = (int) i;
                break;
            }

    // The points repeat once a cycle; X and Y of any index k >= -1.
    const int n = (int) points.size();
    if (n == 0)
        return;
    // Keeps the index in range for negative k, where % alone gives a negative result. With eight
    // points k = -1 is point 7, and periods gives -1, so a point at 0.875 appears at -0.125.
    const auto wrapped = [n] (int k) { return ((k % n) + n) % n; };
    const auto periods = [n] (int k) { return (double) (k >= 0 ? k / n : -((-k + n - 1) / n)); };
    const auto X = [&] (int k) { return (double) points[(size_t) wrapped (k)].x + periods (k); };
    const auto Y = [&] (int k) { return (double) points[(size_t) wrapped (k)].value; };
    const auto slopeOver = [&] (int from) { return (Y (from + 1) - Y (from)) / std::max (X (from + 1) - X (from), 0.0001); };

    for (int i = 0; i < waveFrameSize; ++i)
    {
        double t = (double) i / (double) waveFrameSize;
        if (t < X (0))
            t += 1.0; // before the first point the last segment goes on
        int j = 0;
        // Finds the segment with X (j) <= t < X (j + 1). Segment n - 1 runs from the last point to
        // the first one of the next cycle.
        while (j < n && t >= X (j + 1))
            ++j;
        const double length = std::max (X (j + 1) - X (j), 0.0001);
        const double a = (t - X (j)) / length;
        const double s = (Y (j + 1) - Y (j)) / length;
        const double sL = slopeOver (j - 1);
        const double sR = slopeOver (j + 1);
        // Monotone tangents: flat at every peak and trough, so the curve never overshoots.
        const double m0 = s * sL <= 0.0 ? 0.0 : 2.0 / (1.0 / s + 1.0 / sL);
        // The harmonic mean leans towards the flatter side: slopes 1 and 3 give 1.5, not 2.
        // Testing the product first also keeps a zero slope out of the division.
        const double m1 = sR * s <= 0.0 ? 0.0 : 2.0 / (1.0 / sR + 1.0 / s);
        const double a2 = a * a, a3 = a2 * a;
        // A cubic Hermite segment: a = 0 gives Y (j) and a = 1 gives Y (j + 1). The tangents are
        // slopes per cycle, so length scales them to the segment.
        const double v = (a3 - 2.0 * a2 + a) * length * m0 + (2.0 * a3 - 3.0 * a2 + 1.0) * Y (j)
                         + (3.0 * a2 - 2.0 * a3) * Y (j + 1) + (a3 - a2) * length * m1;
        frame[(size_t) i] = (float) juce::jlimit (-1.0, 1.0, v);
    }
    changed();
}

void WaveEditor::changed()
{
    repaint();
    if (onFrameChanged)
        onFrameChanged (frame);
}

void WaveEditor::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (juce::Colour (0xff15181d));

    g.setColour (juce::Colour (0xff2a2f38));
    g.fillRect (0.0f, std::floor (yOfValue (0.0f)), w, 1.0f);
    for (int q = 1; q < 4; ++q)
        g.fillRect (std::floor (w * (float) q / 4.0f), 0.0f, 1.0f, h);
    g.setColour (juce::Colour (0xff22262d));
    g.fillRect (0.0f, std::floor (margin()), w, 1.0f);
    g.fillRect (0.0f, std::floor (h - margin()), w, 1.0f);

    juce::Path wave;
    for (int i = 0; i < waveFrameSize; ++i)
    {
        // Dividing by one less than the sample count puts the last sample on the right edge.
        const float x = (float) i * w / (float) (waveFrameSize - 1);
        const float y = yOfValue (frame[(size_t) i]);
        if (i == 0)
            wave.startNewSubPath (x, y);
        else
            wave.lineTo (x, y);
    }
    g.setColour (juce::Colour (0xff59c3ff));
    g.strokePath (wave, juce::PathStrokeType (2.0f));

    if (pointMode)
        for (size_t i = 0; i < points.size(); ++i)
        {
            const auto circle = juce::Rectangle<float> (10.0f, 10.0f)
                                    .withCentre ({ w * juce::jlimit (0.0f, 1.0f, points[i].x), yOfValue (points[i].value) });
            g.setColour ((int) i == selectedPoint ? juce::Colours::white : juce::Colour (0xffffc857));
            g.fillEllipse (circle);
            g.setColour (juce::Colour (0xff15181d));
            g.drawEllipse (circle, 1.5f);
        }

    g.setColour (juce::Colour (0xff808080));
    g.drawRect (getLocalBounds(), 1);
    g.drawText (caption, getLocalBounds().reduced (6), juce::Justification::topLeft, true);
}

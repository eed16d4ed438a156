/*
 * Draws a recording as an overview strip with a magnified close-up below, and turns mouse
 * positions in the strip into a new mark. The owner sets the public fields; paint calls measure,
 * which reduces the samples to one high and low per pixel column and keeps them until the
 * recording, its length or the width changes. closeUpStart and closeUpLength choose the window
 * that the lower trace samples directly. moveMark works the overview's horizontal scale backwards.
 */
#include "pages/RecordingView.h"
#include <cmath>

namespace
{
const juce::Colour backgroundColour (0xff101215);
const juce::Colour traceColour (0xff7dff9a);
const juce::Colour frameColour (0xff808080);
const juce::Colour textColour (0xffd3d3d3);
const juce::Colour markColour (0xff59c3ff);
const juce::Colour closeUpColour (0xff22262d);
} // namespace

RecordingView::RecordingView()
{
    // paint fills the whole area, so the parent need not be drawn behind it.
    setOpaque (true);
}

int RecordingView::sampleCount() const noexcept
{
    return recording == nullptr ? 0 : recording->buffer.getNumSamples();
}

void RecordingView::recordingChanged()
{
    // Samples changed in place leave pointer, length and width the same, so measure would keep its
    // old columns without this.
    measuredRecording = nullptr;
    repaint();
}

void RecordingView::measure()
{
    const int n = sampleCount();
    const int w = getWidth();
    if (recording == measuredRecording && n == measuredSamples && w == measuredWidth)
        return;
    measuredRecording = recording;
    measuredSamples = n;
    measuredWidth = w;

    const float* data = recording->buffer.getReadPointer (0);
    // The floor keeps the gain in paint finite when the recording is silent.
    largest = 0.0001f;
    for (int i = 0; i < n; ++i)
        largest = juce::jmax (largest, std::abs (data[i]));

    const int spans = w - 2;
    columns.assign ((size_t) juce::jmax (0, spans), {});
    for (int c = 1; c <= spans; ++c)
    {
        // With 1000 samples and 100 columns, column 1 covers samples 0 to 9. The 64-bit product
        // matters for long recordings: 30 million samples times 1000 columns overflows an int.
        const auto from = (int) ((juce::int64) n * (c - 1) / spans);
        // With fewer samples than columns, neighbouring bounds can coincide; the + 1 still gives
        // the column a sample.
        const auto to = juce::jmax ((int) ((juce::int64) n * c / spans), from + 1);
        Column column;
        for (int i = from; i < to && i < n; ++i)
        {
            column.high = juce::jmax (column.high, data[i]);
            column.low = juce::jmin (column.low, data[i]);
        }
        columns[(size_t) (c - 1)] = column;
    }
}

double RecordingView::closeUpLength() const noexcept
{
    // One cycle shows 4 periods, 8 show 10, and 20 are capped at 12.
    return cyclePeriod > 0.0 ? juce::jlimit (4, 12, cycleCount + 2) * cyclePeriod : 2048.0;
}

double RecordingView::closeUpStart() const noexcept
{
    // Half a period of lead-in keeps the first boundary off the left edge; the result may be
    // negative, which paint clamps when it reads samples.
    return cycleStart >= 0 ? cycleStart - cyclePeriod / 2.0 : (double) mark;
}

void RecordingView::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float fh = (float) h;
    g.fillAll (backgroundColour);
    g.setColour (frameColour);
    g.drawRect (getLocalBounds(), 1);

    const int n = sampleCount();
    if (n <= 0)
    {
        g.setFont (juce::Font());
        g.drawText ("Record something, or load a recording", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    measure();
    const float* data = recording->buffer.getReadPointer (0);
    const float depth = juce::jmax (0.0f, 0.55f * fh - 2.0f);
    const float centre = depth / 2.0f + 1.0f;
    // Scales the loudest sample to 95% of half the strip's depth.
    const float gain = 0.95f / largest;
    const double divisor = n < 2 ? 1.0 : (double) n;
    const auto xOf = [&] (double sample) { return (float) (sample / divisor * (double) w); };

    if (cycleStart >= 0 && cycleCount > 0)
    {
        const float x0 = xOf (cycleStart);
        const float x1 = xOf (cycleStart + cycleCount * cyclePeriod);
        g.setColour (markColour.withAlpha ((juce::uint8) 0x33));
        g.fillRect (x0, 1.0f, juce::jmax (2.0f, x1 - x0), depth);
    }

    g.setColour (traceColour);
    for (int c = 1; c <= (int) columns.size(); ++c)
    {
        const auto& column = columns[(size_t) (c - 1)];
        const float top = centre - column.high * gain * depth / 2.0f;
        // The extra pixel keeps a silent column visible as a thin line.
        const float bottom = centre - column.low * gain * depth / 2.0f + 1.0f;
        if (bottom > top)
            g.fillRect ((float) c, top, 1.0f, bottom - top);
    }

    g.setColour (markColour);
    g.fillRect (xOf (mark) - 1.0f, 1.0f, 2.0f, depth);
    if (playPosition >= 0.0)
    {
        g.setColour (juce::Colours::white);
        g.fillRect (xOf (playPosition), 1.0f, 1.0f, depth);
    }

    g.setColour (textColour);
    g.setFont (juce::Font (12.0f));
    const auto title = recording->name + "   " + juce::String ((double) n / recording->sampleRate, 2) + " s";
    g.drawText (title, juce::Rectangle<int> (7, 7, w - 2 - 12, (int) depth - 12), juce::Justification::topLeft, true);

    // The close-up.
    const float top = 0.55f * fh + 5.0f;
    const float height = juce::jmax (0.0f, juce::jmax (0.0f, fh - (0.55f * fh + 4.0f)) - 2.0f);
    const int span = juce::jmax (0, w - 2);
    g.setColour (closeUpColour);
    g.fillRect (1.0f, top, (float) span, height);

    const double length = closeUpLength();
    const double start = closeUpStart();
    if (cycleStart >= 0 && cyclePeriod > 0.0 && height > 0.0f)
    {
        g.setColour (markColour.withAlpha ((juce::uint8) 0x88));
        for (int k = 0; k <= cycleCount; ++k)
        {
            const double x = ((k * cyclePeriod + cycleStart - start) / length) * span + 1.0;
            if (x >= 1.0 && x <= span + 1.0)
                g.fillRect ((float) (int) x, top, 1.0f, height);
        }
    }

    juce::Path trace;
    trace.preallocateSpace (3 * (span + 2));
    for (int k = 0; k <= span; ++k)
    {
        // Window positions before the first sample or past the last repeat the end sample, so the
        // trace runs flat there.
        const int i = juce::jlimit (0, n - 1, (int) (span > 0 ? k * length / span + start : start));
        const auto point = juce::Point<float> ((float) (k + 1), top + height / 2.0f - gain * data[i] * height * 0.45f);
        if (k == 0)
            trace.startNewSubPath (point);
        else
            trace.lineTo (point);
    }
    g.setColour (traceColour);
    g.strokePath (trace, juce::PathStrokeType (1.3f));

    g.setColour (textColour.withAlpha ((juce::uint8) 178));
    g.setFont (juce::Font (12.0f));
    g.drawText (cycleCount < 1 ? juce::String ("close up after the mark") : caption,
                juce::Rectangle<int> (7, (int) (top + 6.0f), span - 12, (int) height - 12), juce::Justification::topLeft, true);
}

void RecordingView::moveMark (juce::Point<float> p)
{
    const int n = sampleCount();
    if (n <= 0)
        return;
    const float w = (float) getWidth();
    // Positions outside the strip are ignored, not clamped, and a zero width fails here before the
    // division below.
    if (! (p.x >= 0.0f && p.x < w && p.y >= -4.0f && p.y < 0.55f * (float) getHeight() + 4.0f))
        return;

    // At x 50 of 200 pixels, 1000 samples give mark 250.
    mark = juce::jlimit (0, n - 1, (int) (p.x / w * (float) n));
    if (onMarkMoved)
        onMarkMoved (mark);
    repaint();
}

void RecordingView::mouseDown (const juce::MouseEvent& e)
{
    moveMark (e.position);
}

void RecordingView::mouseDrag (const juce::MouseEvent& e)
{
    moveMark (e.position);
}

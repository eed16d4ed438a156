#include "app/Scope.h"
#include "editors/ShownWindow.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const juce::Colour backgroundColour (0xff101215);
const juce::Colour traceColour (0xff7dff9a);
const juce::Colour frameColour (0xff808080);
const juce::Colour centreLineColour (0xff2a2f38);
constexpr int lastTriggerCandidate = Scope::ringSize - (Scope::traceLength + 1);
} // namespace

Scope::Scope()
{
    setOpaque (true);
}

void Scope::pushSamples (const float* values, int count)
{
    if (values == nullptr || count <= 0)
        return;

    // A sample that moves the trace less than a quarter of a pixel off the centre line
    // counts as silence: the engine's quiet hum at rest changes nothing one could see.
    const float still = 0.25f / (float) juce::jmax (1, getHeight());
    const bool wasSilent = silentRun >= ringSize;
    // The newest sample that shows (or is not a number); a loop without a branch out, so
    // that it runs several samples at a time.
    int lastLoud = -1;
    for (int i = 0; i < count; ++i)
        if (! (std::abs (values[i]) < still))
            lastLoud = i;
    const bool allSilent = lastLoud < 0;
    silentRun = allSilent ? juce::jmin (silentRun + count, ringSize) : juce::jmin (count - 1 - lastLoud, ringSize);

    // Only the newest ringSize samples stay in the ring: copied in at most two runs.
    const int kept = juce::jmin (count, ringSize);
    const float* const from = values + (count - kept);
    writeIndex = (writeIndex + (count - kept)) % ringSize;
    const int first = juce::jmin (kept, ringSize - writeIndex);
    std::copy (from, from + first, samples.begin() + writeIndex);
    std::copy (from + first, from + kept, samples.begin());
    writeIndex = (writeIndex + kept) % ringSize;

    if (wasSilent && allSilent)
        return;
    trace.current = false;
    if (! isInShownWindow (*this))
    {
        repaint();
        return;
    }
    // Only the trace moves: the rows the painted one covered, and those the new one will.
    traceSamples();
    const auto rows = trace.rows.getUnionWith (paintedRows);
    repaint (0, rows.getStart(), getWidth(), rows.getLength());
}

void Scope::clear()
{
    samples.fill (0.0f);
    writeIndex = 0;
    silentRun = ringSize;
    trace.current = false;
    repaint();
}

void Scope::unroll() const noexcept
{
    const int tail = ringSize - writeIndex;
    std::copy (samples.begin() + writeIndex, samples.end(), unrolled.begin());
    std::copy (samples.begin(), samples.begin() + writeIndex, unrolled.begin() + tail);
}

int Scope::triggerIndex() const noexcept
{
    unroll();
    for (int j = lastTriggerCandidate; j >= 1; --j)
        if (unrolled[(size_t) (j - 1)] < 0.0f && unrolled[(size_t) j] >= 0.0f)
            return j;
    return lastTriggerCandidate;
}

void Scope::traceSamples()
{
    // The trace: a line 1.5 px thick through the samples, drawn column by column of pixels
    // as the span the line crosses there. Stroking the line as a path cost a few tenths of
    // a millisecond a frame for each scope; the spans draw the same picture in a fraction.
    const int w = getWidth();
    const int h = getHeight();
    const int start = triggerIndex();
    trace.width = w;
    trace.height = h;
    trace.current = true;
    trace.rows = {};
    if (w <= 0)
        return;
    trace.top.assign ((size_t) w, std::numeric_limits<float>::max());
    trace.bottom.assign ((size_t) w, std::numeric_limits<float>::lowest());
    const float step = (float) w / (float) (traceLength - 1);
    const auto yOf = [this, h, start] (int k)
    {
        const float s = juce::jlimit (-1.0f, 1.0f, 2.0f * unrolled[(size_t) (start + k)]);
        return (1.0f - s) * 0.5f * (float) h;
    };
    float x0 = 0.0f, y0 = yOf (0);
    for (int k = 1; k < traceLength; ++k)
    {
        const float x1 = (float) k * step, y1 = yOf (k);
        const int first = juce::jlimit (0, w - 1, (int) x0);
        const int last = juce::jlimit (0, w - 1, (int) x1);
        for (int c = first; c <= last; ++c)
        {
            // Where the piece from sample k - 1 to k enters and leaves column c.
            const float from = std::max (x0, (float) c), to = std::min (x1, (float) (c + 1));
            const float yFrom = y0 + (y1 - y0) * (from - x0) / (x1 - x0);
            const float yTo = y0 + (y1 - y0) * (to - x0) / (x1 - x0);
            trace.top[(size_t) c] = std::min ({ trace.top[(size_t) c], yFrom, yTo });
            trace.bottom[(size_t) c] = std::max ({ trace.bottom[(size_t) c], yFrom, yTo });
        }
        x0 = x1;
        y0 = y1;
    }

    float highest = std::numeric_limits<float>::max(), lowest = std::numeric_limits<float>::lowest();
    for (int c = 0; c < w; ++c)
    {
        highest = std::min (highest, trace.top[(size_t) c]);
        lowest = std::max (lowest, trace.bottom[(size_t) c]);
    }
    // The spans reach 0.75 px past the line either way and their edges are smoothed into
    // the next row: a row more on each side.
    if (highest <= lowest)
        trace.rows = juce::Range<int> ((int) std::floor (highest - 0.75f) - 1, (int) std::ceil (lowest + 0.75f) + 1)
                         .getIntersectionWith ({ 0, h });
}

void Scope::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.fillAll (backgroundColour);
    if (w > 0)
    {
        g.setColour (centreLineColour);
        g.fillRect (0, h / 2, w, 1);
    }

    if (! trace.current || trace.width != w || trace.height != h)
        traceSamples();
    paintedRows = trace.rows;
    g.setColour (traceColour);
    for (int c = 0; c < w; ++c)
        if (trace.top[(size_t) c] <= trace.bottom[(size_t) c])
            g.fillRect (juce::Rectangle<float> ((float) c, trace.top[(size_t) c] - 0.75f, 1.0f,
                                                trace.bottom[(size_t) c] - trace.top[(size_t) c] + 1.5f));

    g.setColour (frameColour);
    g.drawRect (getLocalBounds(), 1);
    g.setFont (juce::Font());
    g.drawText (label, juce::Rectangle<int> (6, 6, juce::jmax (0, w - 12), juce::jmax (0, h - 12)),
                juce::Justification::topLeft, true);
}

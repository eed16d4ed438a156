#include "app/Scope.h"
#include <cmath>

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
    bool allSilent = true;
    for (int i = 0; i < count; ++i)
    {
        const float v = values[i];
        samples[(size_t) writeIndex] = v;
        writeIndex = (writeIndex + 1) % ringSize;
        if (std::abs (v) < still)
            silentRun = juce::jmin (silentRun + 1, ringSize);
        else
        {
            silentRun = 0;
            allSilent = false;
        }
    }

    if (! (wasSilent && allSilent))
        repaint();
}

void Scope::clear()
{
    samples.fill (0.0f);
    writeIndex = 0;
    silentRun = ringSize;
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

    const int start = triggerIndex();
    trace.clear();
    trace.preallocateSpace (3 * traceLength + 8);
    for (int k = 0; k < traceLength; ++k)
    {
        const float x = (float) k * (float) w / (float) (traceLength - 1);
        const float s = juce::jlimit (-1.0f, 1.0f, 2.0f * unrolled[(size_t) (start + k)]);
        const float y = (1.0f - s) * 0.5f * (float) h;
        if (k == 0)
            trace.startNewSubPath (x, y);
        else
            trace.lineTo (x, y);
    }
    g.setColour (traceColour);
    g.strokePath (trace, juce::PathStrokeType (1.5f));

    g.setColour (frameColour);
    g.drawRect (getLocalBounds(), 1);
    g.setFont (juce::Font());
    g.drawText (label, juce::Rectangle<int> (6, 6, juce::jmax (0, w - 12), juce::jmax (0, h - 12)),
                juce::Justification::topLeft, true);
}

#include "panels/LevelMeter.h"
#include <cmath>

namespace
{
const juce::Colour backgroundColour (0xff101215);
const juce::Colour barColour (0xff3fbf6a);
const juce::Colour textColour (0xffd3d3d3);

float decibelsOf (float gain)
{
    return gain > 0.000001f ? 20.0f * std::log10 (gain) : -100.0f;
}

// -60..0 dB as 0..1.
float proportion (float db)
{
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
}
} // namespace

LevelMeter::LevelMeter()
{
    setOpaque (true);
}

LevelMeter::Shown LevelMeter::current() const
{
    // A step of 1/2048 of the scale is far below a pixel on any meter.
    Shown s;
    s.level = juce::roundToInt (proportion (levelDb) * 2048.0f);
    s.hold = juce::roundToInt (proportion (holdDb) * 2048.0f);
    s.red = holdDb > -0.1f;
    if (! horizontal)
        s.text = holdText();
    return s;
}

void LevelMeter::setLevels (float peak, float level)
{
    peakDb = decibelsOf (peak);
    levelDb = decibelsOf (level);
    holdDb = juce::jmax (peakDb, holdDb - 0.5f);

    const auto now = current();
    if (! (now == shown))
    {
        shown = now;
        repaint();
    }
}

juce::String LevelMeter::holdText() const
{
    return holdDb <= -60.0f ? juce::String ("-inf") : juce::String (holdDb, 1);
}

void LevelMeter::paint (juce::Graphics& g)
{
    shown = current();
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    g.fillAll (backgroundColour);
    const auto holdColour = holdDb > -0.1f ? juce::Colour (0xffff0000) : juce::Colour (0xffffff00);

    if (horizontal)
    {
        g.setColour (barColour);
        g.fillRect (0.0f, 0.0f, proportion (levelDb) * w, h);
        g.setColour (holdColour);
        g.fillRect (proportion (holdDb) * w - 1.0f, 0.0f, 2.0f, h);
        return;
    }

    const float meterWidth = juce::jmax (0.0f, w - 8.0f);
    const float column = juce::jmax (0.0f, juce::jmax (0.0f, h - 8.0f) - 18.0f);
    const float bottom = column + 4.0f;
    const float barTop = bottom - proportion (levelDb) * column;
    g.setColour (barColour);
    g.fillRect (4.0f, barTop, meterWidth, bottom - barTop);
    g.setColour (holdColour);
    g.fillRect (4.0f, bottom - proportion (holdDb) * column, meterWidth, 2.0f);

    const float strip = juce::jmin (h, 18.0f);
    g.setColour (textColour);
    g.setFont (juce::Font (11.0f));
    g.drawText (holdText(), juce::Rectangle<float> (0.0f, h - strip, w, strip), juce::Justification::centred, false);
}

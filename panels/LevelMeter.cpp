#include "panels/LevelMeter.h"
#include <charconv>
#include <cstring>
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

// The text under an upright meter, as the framework's String (value, 1) writes it: the
// same rounding as printf's "%.1f", without building a stream and its locale each tick.
std::array<char, 16> holdTextOf (float holdDb)
{
    std::array<char, 16> text {};
    if (holdDb <= -60.0f)
    {
        std::memcpy (text.data(), "-inf", 4);
        return text;
    }
    const auto written = std::to_chars (text.data(), text.data() + text.size() - 1, (double) holdDb, std::chars_format::fixed, 1);
    if (written.ec != std::errc())
        text = {};
    return text;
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
        s.text = holdTextOf (holdDb);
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
        if (paintedOnce)
            repaintChanges (painted, now);
        else
            repaint();
    }
}

void LevelMeter::repaintChanges (const Shown& from, const Shown& to)
{
    // Positions along the meter from the steps of 1/2048 the comparison uses; they lie
    // within a pixel of the painted ones, and each part takes two pixels more either way.
    constexpr int margin = 2;
    const int w = getWidth(), h = getHeight();
    if (horizontal)
    {
        const auto xOf = [w] (int step) { return (int) std::floor ((float) step / 2048.0f * (float) w); };
        const auto columns = [&] (int a, int b) { repaint (std::min (a, b) - margin, 0, std::abs (a - b) + 2 * margin + 1, h); };
        if (from.level != to.level)
            columns (xOf (from.level), xOf (to.level));
        if (from.hold != to.hold || from.red != to.red)
        {
            columns (xOf (from.hold) - 1, xOf (from.hold) + 1);
            columns (xOf (to.hold) - 1, xOf (to.hold) + 1);
        }
        return;
    }

    // As paint lays out an upright meter: the column above the text strip.
    const float column = juce::jmax (0.0f, juce::jmax (0.0f, (float) h - 8.0f) - 18.0f);
    const float bottom = column + 4.0f;
    const auto yOf = [&] (int step) { return (int) std::floor (bottom - (float) step / 2048.0f * column); };
    const auto rows = [&] (int a, int b) { repaint (0, std::min (a, b) - margin, w, std::abs (a - b) + 2 * margin + 1); };
    if (from.level != to.level)
        rows (yOf (from.level), yOf (to.level));
    if (from.hold != to.hold || from.red != to.red)
    {
        rows (yOf (from.hold), yOf (from.hold) + 2);
        rows (yOf (to.hold), yOf (to.hold) + 2);
    }
    if (from.text != to.text)
    {
        const int strip = juce::jmin (h, 18);
        repaint (0, h - strip, w, strip);
    }
}

juce::String LevelMeter::holdText() const
{
    return juce::String (holdTextOf (holdDb).data());
}

void LevelMeter::paint (juce::Graphics& g)
{
    shown = current();
    painted = shown;
    paintedOnce = true;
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
    g.drawText (juce::String (shown.text.data()), juce::Rectangle<float> (0.0f, h - strip, w, strip), juce::Justification::centred, false);
}

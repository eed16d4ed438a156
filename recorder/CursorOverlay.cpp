/*
 * Paints the caption box first, then the click ring, then the pointer, so the pointer stays on top
 * where they overlap. The cursor and pressed fields are set directly and do not repaint by
 * themselves; only the caption's setter does.
 */
#include "recorder/CursorOverlay.h"

CursorOverlay::CursorOverlay()
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
}

CursorOverlay::~CursorOverlay() = default;

void CursorOverlay::setCaption (const juce::String& text)
{
    caption = text;
    repaint();
}

void CursorOverlay::paint (juce::Graphics& g)
{
    if (caption.isNotEmpty())
    {
        // Centred across, with the bottom edge 130 pixels above the overlay's: at a height of 720
        // the box spans y 550 to 590.
        const juce::Rectangle<float> box ((float) getWidth() * 0.5f - 110.0f, (float) getHeight() - 150.0f - 20.0f, 220.0f, 40.0f);
        g.setColour (juce::Colour (0xbf000000));
        g.fillRoundedRectangle (box, 8.0f);
        g.setColour (juce::Colour (0xffffffff));
        g.setFont (juce::Font (20.0f, juce::Font::bold));
        g.drawText (caption, box, juce::Justification::centred, true);
    }

    if (pressed)
    {
        g.setColour (juce::Colour (0x59ffffff));
        g.fillEllipse (cursor.x - 13.0f, cursor.y - 13.0f, 26.0f, 26.0f);
    }

    juce::Path pointer;
    pointer.startNewSubPath (0.0f, 0.0f);
    // The outline starts at the tip (0, 0), so the translation below puts the tip exactly on the
    // cursor.
    for (auto [x, y] : { std::pair { 0.0f, 18.0f }, { 4.5f, 14.0f }, { 8.0f, 21.0f }, { 11.0f, 19.5f }, { 7.5f, 12.5f }, { 13.0f, 12.5f } })
        pointer.lineTo (x, y);
    pointer.closeSubPath();
    pointer.applyTransform (juce::AffineTransform::translation (cursor.x, cursor.y));
    g.setColour (juce::Colour (0xffffffff));
    g.fillPath (pointer);
    g.setColour (juce::Colour (0xff000000));
    g.strokePath (pointer, juce::PathStrokeType (1.2f));
}

double smoothStep (double t) noexcept
{
    // Without the clamp the curve would turn back past either end. Inside it, 0.25 gives 2.5 *
    // 0.0625 = 0.15625.
    t = juce::jlimit (0.0, 1.0, t);
    return (3.0 - 2.0 * t) * t * t;
}

juce::Point<float> pointBetween (juce::Point<float> a, juce::Point<float> b, float t) noexcept
{
    return { a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t };
}

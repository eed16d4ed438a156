#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// Mouse clicks from the main mouse source, delivered straight to a component, and a
// picture of a component painted off screen.
namespace paneltest
{
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), clicks, false);
}

// A press and release in the middle of the component.
inline void click (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    c.mouseDown (mouseAt (c, centre, juce::ModifierKeys::leftButtonModifier));
    c.mouseUp (mouseAt (c, centre));
}

inline juce::Image snapshot (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f); }

// How many pixels of the picture inside `area` are close to the colour.
inline int countNear (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area, int tolerance = 12)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++n;
        }
    return n;
}
} // namespace paneltest

/*
 * Arithmetic for the interface scale: whether a percentage fits, where the window goes and which
 * stored values apply.
 */
#include "app/UiScale.h"
#include <cmath>

bool uiScaleFits (int percent, juce::Rectangle<int> areaAtScaleOne) noexcept
{
    // A 1440 x 1080 area at 150 percent leaves 960 x 720 and fits; at 175 its width falls to about
    // 823.
    const double factor = percent / 100.0;
    return areaAtScaleOne.getWidth() / factor >= 960.0 && areaAtScaleOne.getHeight() / factor >= 710.0;
}

juce::Rectangle<int> uiScaleWindowBounds (juce::Rectangle<int> userArea) noexcept
{
    const int w = juce::jmin (userArea.getWidth() - 20, 1400);
    const int h = juce::jmin (userArea.getHeight() - 30, 900);
    return { userArea.getX() + userArea.getWidth() / 2 - w / 2, userArea.getY() + userArea.getHeight() / 2 - h / 2, w, h };
}

int uiScalePercentFor (double stored) noexcept
{
    return juce::jlimit (50, 300, (int) std::lround (stored));
}

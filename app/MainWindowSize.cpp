#include "app/MainWindowSize.h"

juce::Point<int> mainWindowSizeFor (std::optional<juce::Rectangle<int>> area)
{
    if (! area.has_value())
        return { 1400, 900 };

    const int width = juce::jmin (1400, juce::jmax (1000, area->getWidth() - 40));
    const int height = juce::jmin (900, juce::jmax (700, area->getHeight() - 60));
    return { width, height };
}

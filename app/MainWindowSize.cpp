#include "app/MainWindowSize.h"

namespace
{
juce::Point<int> roomFor (const juce::Rectangle<int>& area, const juce::BorderSize<int>& frame)
{
    return { juce::jmax (1, area.getWidth() - frame.getLeftAndRight()), juce::jmax (1, area.getHeight() - frame.getTopAndBottom()) };
}
} // namespace

juce::Point<int> mainWindowSizeFor (std::optional<juce::Rectangle<int>> area, juce::BorderSize<int> frame)
{
    if (! area.has_value())
        return { 1400, 900 };

    const int width = juce::jmin (1400, juce::jmax (1000, area->getWidth() - 40));
    const int height = juce::jmin (900, juce::jmax (700, area->getHeight() - 60));
    const auto room = roomFor (*area, frame);
    return { juce::jmin (width, room.x), juce::jmin (height, room.y) };
}

juce::Point<int> mainWindowMinimumFor (std::optional<juce::Rectangle<int>> area, juce::BorderSize<int> frame)
{
    if (! area.has_value())
        return { 940, 680 };
    const auto room = roomFor (*area, frame);
    return { juce::jmin (940, room.x), juce::jmin (680, room.y) };
}

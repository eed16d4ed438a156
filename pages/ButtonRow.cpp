#include "pages/ButtonRow.h"
#include <cmath>

namespace
{
constexpr int controlGap = 3;
constexpr int groupGap = 13;

juce::String measuredText (juce::Component& control)
{
    if (auto* button = dynamic_cast<juce::Button*> (&control))
        return button->getButtonText();
    if (auto* label = dynamic_cast<juce::Label*> (&control))
        return label->getText().isEmpty() ? juce::String ("Frame 32 of 32") : label->getText();
    return {};
}
} // namespace

int buttonRowItemWidth (juce::Component& control, bool compact)
{
    const bool hasIcon = control.getProperties().contains ("icon");
    if (hasIcon && compact)
        return 30;

    const auto text = measuredText (control);
    if (text.length() <= 1)
        return 26;
    const int width = (int) std::ceil (juce::Font (13.5f).getStringWidthFloat (text));
    return width + (hasIcon ? 40 : 22);
}

int buttonRowWidth (const ButtonRowGroups& groups)
{
    int total = 0;
    for (const auto& group : groups)
    {
        for (auto* control : group)
            total += buttonRowItemWidth (*control, false) - (dynamic_cast<juce::Label*> (control) != nullptr ? 4 : 0)
                     + controlGap;
        total += groupGap;
    }
    return total;
}

int buttonRowWidth (const ButtonRowGroups& groups, bool compact)
{
    int total = 0;
    for (const auto& group : groups)
    {
        for (auto* control : group)
            total += buttonRowItemWidth (*control, compact) + controlGap;
        total += groupGap;
    }
    return total;
}

int layoutButtonRow (juce::Rectangle<int>& area, const ButtonRowGroups& groups)
{
    const bool compact = area.getWidth() < buttonRowWidth (groups, false);

    const int startWidth = area.getWidth();
    for (const auto& group : groups)
    {
        for (auto* control : group)
        {
            auto& properties = control->getProperties();
            if (properties.contains ("icon") && (bool) properties.getWithDefault ("compact", false) != compact)
            {
                properties.set ("compact", compact);
                control->repaint();
            }
            control->setBounds (area.removeFromLeft (buttonRowItemWidth (*control, compact)));
            area.removeFromLeft (controlGap);
        }
        area.removeFromLeft (groupGap);
    }
    return startWidth - area.getWidth();
}

/*
 * Sizes controls from their measured text and places them left to right, dropping icons or texts
 * when the row is too narrow. The state lives in the controls' own properties: "icon" marks an
 * icon control, while "plain" and "compact" are set here, and "plain" feeds back into the measured
 * widths. That makes order matter, since "plain" must be settled before widths are compared.
 */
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

bool showsIcon (juce::Component& control)
{
    const auto& properties = control.getProperties();
    return properties.contains ("icon") && ! (bool) properties.getWithDefault ("plain", false);
}

void setProperty (juce::Component& control, const juce::Identifier& name, bool value)
{
    auto& properties = control.getProperties();
    // An unset property counts as false, so writing false to it neither stores nor repaints.
    if ((bool) properties.getWithDefault (name, false) != value)
    {
        properties.set (name, value);
        control.repaint();
    }
}
} // namespace

int buttonRowItemWidth (juce::Component& control, bool compact)
{
    const bool hasIcon = showsIcon (control);
    if (hasIcon && compact)
        return 30;

    const auto text = measuredText (control);
    // Also the width of a control that is neither button nor label, whose measured text is empty.
    if (text.length() <= 1)
        return 26;
    // Rounded up so that a fraction of a pixel isn't lost: 41.2 px becomes 42, then 82 with an
    // icon or 64 without.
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
        // Added after the last group too: one group with one 26 px control gives 26 + 3 + 13 = 42.
        total += groupGap;
    }
    return total;
}

int layoutButtonRow (juce::Rectangle<int>& area, const ButtonRowGroups& groups)
{
    // Decided before anything is taken off `area`, since its width shrinks with each control.
    const bool compact = area.getWidth() < buttonRowWidth (groups, false);

    const int startWidth = area.getWidth();
    for (const auto& group : groups)
    {
        for (auto* control : group)
        {
            if (control->getProperties().contains ("icon"))
                setProperty (*control, "compact", compact && showsIcon (*control));
            // Once the rectangle is used up, the remaining controls get width 0.
            control->setBounds (area.removeFromLeft (buttonRowItemWidth (*control, compact)));
            area.removeFromLeft (controlGap);
        }
        area.removeFromLeft (groupGap);
    }
    return startWidth - area.getWidth();
}

int layoutButtonRowKeepingTexts (juce::Rectangle<int>& area, const ButtonRowGroups& groups)
{
    auto setPlain = [&] (bool plain)
    {
        for (const auto& group : groups)
            for (auto* control : group)
                if (control->getProperties().contains ("icon"))
                    setProperty (*control, "plain", plain);
    };
    // Cleared first, or a "plain" left from a narrower layout would keep the icons' width out of
    // the test.
    setPlain (false);
    if (area.getWidth() < buttonRowWidth (groups, false))
    {
        setPlain (true);
        if (area.getWidth() < buttonRowWidth (groups, false))
            setPlain (false);
    }
    return layoutButtonRow (area, groups);
}

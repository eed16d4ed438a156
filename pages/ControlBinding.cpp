/*
 * Resolves a binding to the one widget it holds, and a group to its heading and summed knob
 * widths, so callers need not test the control's kind.
 */
#include "pages/ControlBinding.h"

juce::Component* ControlBinding::control() const noexcept
{
    if (slider != nullptr)
        return slider.get();
    if (comboBox != nullptr)
        return comboBox.get();
    return toggle.get();
}

float KnobGroup::rowWeight() const noexcept
{
    float weight = 0.0f;
    for (const auto* binding : controls)
        weight += binding->rowWeight();
    return weight;
}

juce::Component& KnobGroup::headingComponent() noexcept
{
    if (toggle != nullptr && toggle->toggle != nullptr)
        return *toggle->toggle;
    return heading;
}

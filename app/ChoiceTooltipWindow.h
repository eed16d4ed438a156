#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The program's tooltips. Over a choice box too narrow for its choice (a small window, a
// long layer or group name) the tip starts with the whole choice, then the box's own tip.
class ChoiceTooltipWindow : public juce::TooltipWindow
{
public:
    using juce::TooltipWindow::TooltipWindow;

    juce::String getTipFor (juce::Component&) override;

    // The box's tip, led by its whole choice when the box cannot show all of it.
    static juce::String tipWithWholeChoice (juce::ComboBox&);
};

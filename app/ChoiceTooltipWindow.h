#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The program's tooltips. Over a choice box too narrow for its choice (a small window, a
// long layer or group name) the tip starts with the whole choice, then the box's own tip.
//
// The framework looks for the mouse about 18 times a second for as long as the program
// runs (its tooltip timer, and the desktop's poll for its global mouse listeners), each
// look a round trip to the X server that wakes the program. Here both rest once the mouse
// has sent the program's windows no event for `restAfterMs` (never less than a tip due
// needs to show) and no menu or dialog is up; the next mouse event in any of the
// program's windows wakes them.
class ChoiceTooltipWindow : public juce::TooltipWindow
{
public:
    explicit ChoiceTooltipWindow (int restAfterMs = 2000);
    ~ChoiceTooltipWindow() override;

    juce::String getTipFor (juce::Component&) override;

    // The box's tip, led by its whole choice when the box cannot show all of it.
    static juce::String tipWithWholeChoice (juce::ComboBox&);

    // Whether the framework's tooltip timer and mouse poll run now.
    bool looksForTheMouse() const;

private:
    class Rest;
    std::unique_ptr<Rest> rest;
};

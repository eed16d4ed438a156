#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

// One knob, choice box or on/off toggle of a knob page, tied to one setting key: of the
// edited layer, or (busFlag, the Master effects page) of the bus chosen there. Exactly
// one of slider, comboBox and toggle is present.
struct ControlBinding
{
    juce::String key;
    juce::String scriptName;
    bool busFlag = false;
    int page = 0;
    std::unique_ptr<juce::Slider> slider;
    std::unique_ptr<juce::ComboBox> comboBox;
    std::unique_ptr<juce::ToggleButton> toggle;
    juce::Label label;   // the caption above the control; never shown for a toggle

    // Whichever control is present (null when none is yet).
    juce::Component* control() const noexcept;

    // A choice box is 1.6 knobs wide in a row of knobs.
    float rowWeight() const noexcept { return comboBox != nullptr ? 1.6f : 1.0f; }
    int widthFor (int knobWidth) const noexcept
    {
        return comboBox != nullptr ? (int) ((float) knobWidth * 1.6f) : knobWidth;
    }
};

// A named group of bindings on one page, under a heading in upper case (or under its
// on/off toggle, which then stands in the heading's place).
struct KnobGroup
{
    int page = 0;
    juce::Label heading;
    ControlBinding* toggle = nullptr;
    std::vector<ControlBinding*> controls;   // knobs and choice boxes; never the toggle

    float rowWeight() const noexcept;
    // The component that heads the group: its toggle when it has one, else its label.
    juce::Component& headingComponent() noexcept;
};

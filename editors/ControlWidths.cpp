#include "editors/ControlWidths.h"
#include <cmath>

namespace
{
// The looks keep at most 10 px free on each side of a text button's text.
constexpr int buttonMargins = 20;

int textWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

// A box's font depends on its height; where the look puts the text in a box of known width
// tells how much room the arrow takes. The widest of the texts counts.
int comboTextWidth (juce::ComboBox& box, const juce::StringArray& texts, int height)
{
    juce::ComboBox probe;
    probe.setLookAndFeel (&box.getLookAndFeel());
    probe.setSize (400, juce::jmax (1, height));
    juce::Label inside;
    box.getLookAndFeel().positionComboBoxText (probe, inside);
    const int arrowRoom = 400 - inside.getWidth() + inside.getBorderSize().getLeftAndRight();
    const auto font = box.getLookAndFeel().getComboBoxFont (probe);
    probe.setLookAndFeel (nullptr);
    int widest = 0;
    for (const auto& text : texts)
        if (text.isNotEmpty())
            widest = juce::jmax (widest, textWidth (font, text) + arrowRoom);
    return widest;
}
} // namespace

int neededWidthFor (juce::Component& control, const juce::String& text, int height)
{
    if (text.isEmpty())
        return 0;
    auto& look = control.getLookAndFeel();
    if (auto* button = dynamic_cast<juce::TextButton*> (&control))
        return textWidth (look.getTextButtonFont (*button, juce::jmax (1, height)), text) + buttonMargins;
    if (auto* label = dynamic_cast<juce::Label*> (&control))
        return textWidth (look.getLabelFont (*label), text) + label->getBorderSize().getLeftAndRight();
    if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        return comboTextWidth (*box, { text }, height);
    return 0;
}

int neededWidth (juce::Component& control, int height)
{
    if (auto* button = dynamic_cast<juce::Button*> (&control))
        return neededWidthFor (control, button->getButtonText(), height);
    if (auto* label = dynamic_cast<juce::Label*> (&control))
        return neededWidthFor (control, label->getText(), height);
    if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
    {
        juce::StringArray items;
        for (int i = 0; i < box->getNumItems(); ++i)
            items.add (box->getItemText (i));
        return comboTextWidth (*box, items, height);
    }
    return 0;
}

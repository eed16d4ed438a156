#include "app/ChoiceTooltipWindow.h"
#include "editors/ControlWidths.h"

juce::String ChoiceTooltipWindow::tipWithWholeChoice (juce::ComboBox& box)
{
    const auto tip = box.getTooltip();
    const auto choice = box.getText();
    if (neededWidthFor (box, choice, box.getHeight()) <= box.getWidth())
        return tip;
    return tip.isEmpty() ? choice : choice + "\n\n" + tip;
}

juce::String ChoiceTooltipWindow::getTipFor (juce::Component& c)
{
    // Under the mouse is the box or the label inside it that shows its text.
    auto* box = dynamic_cast<juce::ComboBox*> (&c);
    if (box == nullptr)
        box = dynamic_cast<juce::ComboBox*> (c.getParentComponent());
    if (box == nullptr)
        return juce::TooltipWindow::getTipFor (c);

    // Tips show as the framework shows them: for the program in front, no button held.
    if (! juce::Process::isForegroundProcess() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
        || c.isCurrentlyBlockedByAnotherModalComponent())
        return {};
    return tipWithWholeChoice (*box);
}

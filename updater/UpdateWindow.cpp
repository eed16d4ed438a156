#include "updater/UpdateWindow.h"

juce::AlertWindow* makeUpdateWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                                     juce::Component* parent)
{
    auto* window = new juce::AlertWindow (title, message, icon, parent);
    window->setDescription (message);
    return window;
}

void showUpdateWindow (juce::AlertWindow* window, std::function<void (int)> onAnswer)
{
    window->enterModalState (true, juce::ModalCallbackFunction::create ([answer = std::move (onAnswer)] (int result)
                                                                         {
                                                                             if (answer)
                                                                                 answer (result);
                                                                         }),
                             true);

    // The framework gives the focus to the first button, which Return would then press;
    // Return belongs to the button that has it as its shortcut.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)))
        {
            button->grabKeyboardFocus();
            break;
        }
}

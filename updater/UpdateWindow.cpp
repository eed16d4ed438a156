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
}

#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// An alert window of the updater, centred on `parent`, not yet shown. Its message is
// also its accessible description, which screen readers read out (the framework's alert
// window does not offer its message to them).
juce::AlertWindow* makeUpdateWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                                     juce::Component* parent);

// Shows the window without blocking; it is deleted when dismissed, after `onAnswer` got
// the result of the button pressed.
void showUpdateWindow (juce::AlertWindow* window, std::function<void (int)> onAnswer);

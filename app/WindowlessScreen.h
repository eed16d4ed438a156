#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// Without a display the framework knows no screen at all, and a dialog, alert or menu that a
// script opens centres itself on nothing and crashes. The windowless script run gives the
// framework one screen of the filmed window's size instead; nothing is ever shown on it, since
// no window can be opened without a display.
void giveWindowlessRunAScreen (juce::Rectangle<int> area);

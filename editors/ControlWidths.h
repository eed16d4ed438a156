#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The width a control needs to show its text whole at a height, measured with the fonts
// its own look-and-feel draws it with (text widths differ between font versions, so they
// are never assumed): a text button's text with the look's side margins, a label's text
// inside its border, a combo box's widest item beside its arrow. Anything else needs nothing.
int neededWidth (juce::Component& control, int height);

// The same for a text the control does not show yet (a button's or label's later text).
int neededWidthFor (juce::Component& control, const juce::String& text, int height);

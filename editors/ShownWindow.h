#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// Whether the component is in a window on the desktop: it and every parent visible, the
// top one on the desktop. What a view that repaints every tick asks before choosing how
// much to repaint. The framework's isShowing also asks the X server whether the window
// is minimised, a round trip each call, which a tick cannot afford.
bool isInShownWindow (const juce::Component& component);

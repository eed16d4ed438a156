#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The framework repaints each window on a beat at its screen's refresh rate, and at 100 Hz
// where the screen names none (a virtual or remote one: Xvfb, VNC, some X servers without
// RandR). There the windows beat at 60 Hz instead, the rate of nearly every screen and
// more than the program's 30 Hz views need: 40 fewer wake-ups a second for a window at
// rest. It holds for windows made, moved or resized after the call.
void repaintAtScreenRateWhereUnknown (juce::Array<juce::Displays::Display>& displays);

// The same for the desktop's screens, as found now: called before the main window is
// made and after each change of the interface scale, which finds the screens again.
void repaintAtScreenRateWhereUnknown();

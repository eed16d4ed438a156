#pragma once
#include <juce_core/juce_core.h>

// Whether a window can be shown: an X server can be reached through $DISPLAY. The
// framework would stop the program on the first window without one, so the start-up
// asks first and explains instead. The X library is loaded at run time, as the
// framework itself does, so nothing links against it.
bool windowDisplayAvailable();

// The text the program prints when there is no display to show its window on.
juce::String noDisplayMessage();

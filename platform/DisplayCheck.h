#pragma once
#include <juce_core/juce_core.h>

// Whether a window can be shown: an X server can be reached through $DISPLAY. The
// framework would stop the program on the first window without one, so the start-up
// asks first and explains instead. The X library is loaded at run time, as the
// framework itself does, so nothing links against it.
bool windowDisplayAvailable();

// With $DISPLAY unset or blank the framework opens ":0.0" all the same, so a run meant to
// need no display would take the local desktop's (and end with it). Called before the
// framework's first window work, this names a display that can never be opened instead;
// the two functions here still treat it as unset.
void keepOffUnnamedDisplays();

// The text the program prints when there is no display to show its window on.
juce::String noDisplayMessage();

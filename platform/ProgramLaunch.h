#pragma once
#include <juce_core/juce_core.h>

// Starting other programs without a shell in between: every argument reaches the
// program as it is, so no path or address can be read as a command.

// Starts `program` with `arguments` (not counting the program itself) as a process of
// its own that goes on after this one ends; its output goes nowhere. False when it could
// not be started (missing, not executable, refused by the system).
bool startProgram (const juce::File& program, const juce::StringArray& arguments);

// Opens a web address in the desktop's browser through xdg-open. False when xdg-open
// could not be started.
bool openWebPage (const juce::String& address);


#pragma once
#include <juce_graphics/juce_graphics.h>
#include <optional>

// The main window's size for the main display's user area (the screen less the task
// bar): W - 40 within 1000..1400 wide and H - 60 within 700..900 high; 1400 by 900 when
// there is no main display.
juce::Point<int> mainWindowSizeFor (std::optional<juce::Rectangle<int>> mainUserArea);

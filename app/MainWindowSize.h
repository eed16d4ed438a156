#pragma once
#include <juce_graphics/juce_graphics.h>
#include <optional>

// The smallest content size the window is made for; the layout needs no less.
constexpr int mainWindowMinimumWidth = 940;
constexpr int mainWindowMinimumHeight = 680;

// The main window's content size for the main display's user area (the screen less the
// task bar): W - 40 within 1000..1400 wide and H - 60 within 700..900 high, but never so
// large that the window with its frame leaves the user area (a 1280 by 720 screen would
// otherwise lose the keyboard strip's bottom under its edge); 1400 by 900 when there is
// no main display.
juce::Point<int> mainWindowSizeFor (std::optional<juce::Rectangle<int>> mainUserArea,
                                    juce::BorderSize<int> frame = {});

// The smallest content size the user can drag the window to: the window's minimum, or
// what the user area holds with the frame when that is less.
juce::Point<int> mainWindowMinimumFor (std::optional<juce::Rectangle<int>> mainUserArea,
                                       juce::BorderSize<int> frame = {});

// The size a recording films the main component at, for the size asked ("--size", else the
// window's own) and the room the screen leaves it: at least the window's minimum, at most
// the room, and even both ways as the video encoder needs (rounded up, or down at the
// room's edge). The note says what was changed and why; empty when the asked size stands.
struct RecordingSize
{
    juce::Point<int> size;
    juce::String note;
};
RecordingSize recordingSizeFor (juce::Point<int> asked, juce::Point<int> room);

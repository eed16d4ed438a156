#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

// The smallest content size the window is made for, in logical pixels at every UI scale;
// the layout needs no less.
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

// The main window's size limits: its content at least a given size in logical pixels,
// at any UI scale, inside whatever frame the window manager draws around it.
//
// The framework takes a window's limits as its size with the frame: it tells the window
// manager the limits less the frame, in the screen's pixels (the UI scale not applied),
// and checks a resize by the corner against the window's logical size plus the frame.
// These limits are kept in screen pixels for the first and checked in logical pixels for
// the second.
class MainWindowLimits : public juce::ComponentBoundsConstrainer
{
public:
    // The content's smallest size (logical pixels), the frame (the window system's
    // pixels) and the UI scale; true when the limits changed.
    bool update (juce::Point<int> smallestContent, juce::BorderSize<int> frame, float scale);

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    juce::ComponentBoundsConstrainer logical;
};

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

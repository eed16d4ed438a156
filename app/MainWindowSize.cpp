/*
 * Works out how large the main window opens, how small it may be dragged and what size a recording
 * is filmed at. The opening size and the minimum share roomFor, which takes the window's frame off
 * the screen's user area, and both give way to that room when it is too small. MainWindowLimits
 * keeps two sets of limits, its own in screen pixels and a second in logical pixels, and update
 * has to set them together.
 */
#include "app/MainWindowSize.h"

namespace
{
juce::Point<int> roomFor (const juce::Rectangle<int>& area, const juce::BorderSize<int>& frame)
{
    // At least 1 each way, so a frame larger than the area never gives a zero or negative size.
    return { juce::jmax (1, area.getWidth() - frame.getLeftAndRight()), juce::jmax (1, area.getHeight() - frame.getTopAndBottom()) };
}
} // namespace

juce::Point<int> mainWindowSizeFor (std::optional<juce::Rectangle<int>> area, juce::BorderSize<int> frame)
{
    if (! area.has_value())
        return { 1400, 900 };

    // The room is applied last, so it wins over the 1000 by 700 floor. For a 1280 by 680 area with
    // a frame of 8 left, right and below and 30 above, the height is 620, raised to 700, then cut
    // to the room's 642; the width stays 1240.
    const int width = juce::jmin (1400, juce::jmax (1000, area->getWidth() - 40));
    const int height = juce::jmin (900, juce::jmax (700, area->getHeight() - 60));
    const auto room = roomFor (*area, frame);
    return { juce::jmin (width, room.x), juce::jmin (height, room.y) };
}

juce::Point<int> mainWindowMinimumFor (std::optional<juce::Rectangle<int>> area, juce::BorderSize<int> frame)
{
    if (! area.has_value())
        return { mainWindowMinimumWidth, mainWindowMinimumHeight };
    const auto room = roomFor (*area, frame);
    return { juce::jmin (mainWindowMinimumWidth, room.x), juce::jmin (mainWindowMinimumHeight, room.y) };
}

bool MainWindowLimits::update (juce::Point<int> smallestContent, juce::BorderSize<int> frame, float scale)
{
    constexpr int largest = 16384;
    // Only the content is scaled, as the frame is already in the window system's pixels: 940 at
    // scale 1.5 with 8 on either side gives 1426, against 956 in the logical limits.
    const int onScreenWidth = juce::roundToInt ((float) smallestContent.x * scale) + frame.getLeftAndRight();
    const int onScreenHeight = juce::roundToInt ((float) smallestContent.y * scale) + frame.getTopAndBottom();
    // Both sets are compared, because a new scale moves only the on-screen one, while rounding can
    // hide a logical change: at scale 0.4, 940 and 941 both become 376.
    if (onScreenWidth == getMinimumWidth() && onScreenHeight == getMinimumHeight()
        && logical.getMinimumWidth() == smallestContent.x + frame.getLeftAndRight()
        && logical.getMinimumHeight() == smallestContent.y + frame.getTopAndBottom())
        return false;
    setSizeLimits (onScreenWidth, onScreenHeight, largest, largest);
    logical.setSizeLimits (smallestContent.x + frame.getLeftAndRight(), smallestContent.y + frame.getTopAndBottom(), largest, largest);
    return true;
}

void MainWindowLimits::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                    const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                    bool isStretchingBottom, bool isStretchingRight)
{
    // The bounds come in logical pixels, so this object's own limits are not used here: at scale 2
    // they would stop a drag at about twice the intended size.
    logical.checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);
}

RecordingSize recordingSizeFor (juce::Point<int> asked, juce::Point<int> room)
{
    // The flags are shared by both sides, so the note gives a reason once even when it applies to
    // width and height.
    bool raised = false, held = false, rounded = false;
    const auto side = [&] (int wanted, int smallest, int space)
    {
        // The largest even number within the space, but never below 2: 719 gives 718, and 1 or
        // less gives 2.
        const int largest = juce::jmax (2, space - space % 2);
        int n = juce::jmax (wanted, smallest);
        // The room wins over the minimum, and such a side is reported only as held: 500 asked,
        // with a minimum of 680 and a space of 601, gives 600.
        if (n > largest)
        {
            n = largest;
            held = true;
        }
        else if (n > wanted)
        {
            raised = true;
        }
        if (n % 2 != 0)
        {
            ++n;   // below the even largest, so still within the room
            rounded = true;
        }
        return n;
    };
    RecordingSize result;
    // For example, 801 x 721 asked in a room of 1920 x 1040 gives 940 x 722, noted as raised and
    // rounded.
    result.size = { side (asked.x, mainWindowMinimumWidth, room.x), side (asked.y, mainWindowMinimumHeight, room.y) };

    juce::StringArray why;
    if (raised)
        why.add ("raised to the window's smallest size");
    if (held)
        why.add ("held to the room on the screen");
    if (rounded)
        why.add ("rounded up to even sides");
    if (! why.isEmpty())
        result.note = juce::String (asked.x) + " x " + juce::String (asked.y) + " " + why.joinIntoString (", ");
    return result;
}

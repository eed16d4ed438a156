#include "app/WindowlessScreen.h"

void giveWindowlessRunAScreen (juce::Rectangle<int> area)
{
    // The framework's list of screens is only refreshed by the display system, which is absent here.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    if (! displays.displays.isEmpty())
        return;
    juce::Displays::Display screen;
    screen.isMain = true;
    screen.totalArea = area;
    screen.userArea = area;
    screen.topLeftPhysical = area.getTopLeft();
    screen.scale = 1.0;
    screen.dpi = 96.0;
    displays.displays.add (screen);
}

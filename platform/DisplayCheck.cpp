/*
 * Tests for a usable X display by opening one, and words the message for when that fails.
 * keepOffUnnamedDisplays may overwrite DISPLAY, so a shared flag lets the other two functions
 * still treat it as unset.
 */
#include "platform/DisplayCheck.h"
#include <cstdlib>
#include "platform/XLibrary.h"

namespace
{
bool displayWasUnset = false;

bool noDisplayNamed()
{
    return displayWasUnset || juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).trim().isEmpty();
}
}

void keepOffUnnamedDisplays()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).trim().isEmpty())
    {
        displayWasUnset = true;
        // The flag is needed because DISPLAY is no longer blank after this. A second call
        // therefore changes nothing.
        setenv ("DISPLAY", ":-1", 1);
    }
}

bool windowDisplayAvailable()
{
    if (noDisplayNamed())
        return false;

    using OpenFn = void* (*) (const char*);
    using CloseFn = int (*) (void*);
    const auto openDisplay = xFunction<OpenFn> ("XOpenDisplay");
    const auto closeDisplay = xFunction<CloseFn> ("XCloseDisplay");

    if (openDisplay == nullptr || closeDisplay == nullptr)
        return false;
    // A null name makes Xlib use DISPLAY.
    void* display = openDisplay (nullptr);
    if (display == nullptr)
        return false;
    // The connection was only a test, so it is closed at once.
    closeDisplay (display);
    return true;
}

juce::String noDisplayMessage()
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).trim();
    if (noDisplayNamed())
        return "Sorvelin: no display to show the window on (DISPLAY is not set). "
               "Start it from a desktop session, or use --probe, which needs no window.";

    return "Sorvelin: the display " + display + " cannot be reached, so the window cannot be shown.";
}

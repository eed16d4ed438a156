#include "platform/DisplayCheck.h"
#include <dlfcn.h>
#include <cstdlib>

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
        setenv ("DISPLAY", ":-1", 1);
    }
}

bool windowDisplayAvailable()
{
    if (noDisplayNamed())
        return false;

    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        x11 = dlopen ("libX11.so", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;

    using OpenFn = void* (*) (const char*);
    using CloseFn = int (*) (void*);
    auto openDisplay = reinterpret_cast<OpenFn> (dlsym (x11, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<CloseFn> (dlsym (x11, "XCloseDisplay"));

    bool reachable = false;
    if (openDisplay != nullptr && closeDisplay != nullptr)
    {
        if (void* display = openDisplay (nullptr))
        {
            reachable = true;
            closeDisplay (display);
        }
    }

    // The library stays loaded: the framework loads the same one for its windows.
    return reachable;
}

juce::String noDisplayMessage()
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).trim();
    if (noDisplayNamed())
        return "Sorvelin: no display to show the window on (DISPLAY is not set). "
               "Start it from a desktop session, or use --probe, which needs no window.";

    return "Sorvelin: the display " + display + " cannot be reached, so the window cannot be shown.";
}

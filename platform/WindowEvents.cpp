#include "platform/WindowEvents.h"
// The framework's own X window system and X library calls, to read the queue's length.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace
{
// The framework's connection to the X server, or null while the program has no window.
::Display* windowDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}
} // namespace

int windowSystemConnection()
{
    // The framework watches its connection's descriptor in the event loop from the moment
    // it opens it.
    auto* display = windowDisplay();
    return display != nullptr ? juce::X11Symbols::getInstance()->xConnectionNumber (display) : -1;
}

void handOutWindowEventsAlreadyRead()
{
    // Only events already in the X library's queue wait unseen; asking for them there
    // costs no system call (the handler's own question reads the socket and flushes).
    auto* display = windowDisplay();
    if (display == nullptr)
        return;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) <= 0)
            return;
    }
    // The connection's own handler takes every queued event.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));
}

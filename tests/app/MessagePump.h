#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// Helpers for tests that drive windows in this process through the X server: running a
// tool such as xdotool and pumping the message loop while the window reacts.
namespace windowtest
{
// Runs the program with the arguments and waits up to 5 s; true when it ended with 0.
inline bool runTool (const juce::StringArray& args)
{
    juce::ChildProcess tool;
    if (! tool.start (args, 0))
        return false;
    tool.waitForProcessToFinish (5000);
    return tool.getExitCode() == 0;
}

inline void pumpMessages (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// Runs the message loop until the condition holds or the time is up; true when it held.
template <typename Condition>
bool pumpUntil (Condition condition, int ms)
{
    for (int waited = 0; waited < ms && ! condition(); waited += 20)
        pumpMessages (20);
    return condition();
}
// Does what sends a click to the window (a tool run) and runs the message loop until the
// window has taken that press and release in; false when the tool failed or they did not
// come within 5 s.
template <typename SendClick>
bool clickTaken (SendClick send)
{
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto before = mouse.getLastMouseDownTime();
    return send() && pumpUntil ([&] { return mouse.getLastMouseDownTime() != before && ! mouse.isDragging(); }, 5000);
}

// Runs the message loop until the X window is mapped and viewable (the server shows it
// only after the framework's requests have reached it); false after 5 s.
inline bool waitUntilOnScreen (const juce::String& window)
{
    return pumpUntil ([&]
    {
        juce::ChildProcess info;
        return info.start (juce::StringArray { "xwininfo", "-id", window }, juce::ChildProcess::wantStdOut)
               && info.readAllProcessOutput().contains ("Map State: IsViewable");
    }, 5000);
}
} // namespace windowtest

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
} // namespace windowtest

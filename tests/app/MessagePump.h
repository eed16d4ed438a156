#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <memory>
#include "tests/app/ProgramRunner.h"

// Helpers for tests that drive windows in this process through the X server: running a
// tool such as xdotool and pumping the message loop while the window reacts. Every wait
// is for a condition and ends as soon as it holds; its deadline is only for a window that
// never reacts, so it is generous enough for a machine whose every core is busy.
namespace windowtest
{
// How long a wait for a window's reaction may take before it counts as none, in ms.
constexpr int patience = 20000;

inline void pumpMessages (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// Runs the message loop until the condition holds or the time is up; true when it held.
template <typename Condition>
bool pumpUntil (Condition condition, int ms = patience)
{
    return waitFor (condition, ms, [] { pumpMessages (10); });
}

// Runs the message loop until everything posted to it so far has been handled (a call
// posted now has run): what a click or a key set off asynchronously has happened.
inline bool pumpPosted()
{
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });
    return pumpUntil ([&] { return done->load(); });
}

// Does what sends a click to the window (a tool run) and runs the message loop until the
// window has taken that press and release in, and what they posted; false when the tool
// failed or they did not come.
template <typename SendClick>
bool clickTaken (SendClick send)
{
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto before = mouse.getLastMouseDownTime();
    return send() && pumpUntil ([&] { return mouse.getLastMouseDownTime() != before && ! mouse.isDragging(); })
           && pumpPosted();
}

// Watches the mouse events that a window's top component and its children take in, so
// that the X pointer can be moved and the test go on once the window has seen it there.
// (The framework's mouse position is the pointer's live one, and the X server's events
// may still wait in the queue behind it.)
class PointerWatch : private juce::MouseListener
{
public:
    explicit PointerWatch (juce::Component& top) : component (top) { component.addMouseListener (this, true); }
    ~PointerWatch() override { component.removeMouseListener (this); }

    // Moves the X pointer to a point of the X window `window` (in the top component's
    // coordinates, which are the window's) and runs the message loop until a mouse event
    // at that point has come in; false when none came.
    bool moveTo (const juce::String& window, juce::Point<int> local)
    {
        const auto onScreen = component.localPointToGlobal (local);
        return runTool ({ "xdotool", "mousemove", "--window", window, juce::String (local.x), juce::String (local.y) })
               && pumpUntil ([&] { return last == onScreen; });
    }

private:
    juce::Component& component;
    juce::Point<int> last { -1, -1 };

    void seen (const juce::MouseEvent& e) { last = e.getScreenPosition(); }
    void mouseEnter (const juce::MouseEvent& e) override { seen (e); }
    void mouseMove (const juce::MouseEvent& e) override { seen (e); }
    void mouseDown (const juce::MouseEvent& e) override { seen (e); }
    void mouseDrag (const juce::MouseEvent& e) override { seen (e); }
    void mouseUp (const juce::MouseEvent& e) override { seen (e); }
};

// Runs the message loop until the X window is mapped and viewable (the server shows it
// only after the framework's requests have reached it); false when it did not come.
inline bool waitUntilOnScreen (const juce::String& window)
{
    return pumpUntil ([&]
    {
        juce::ChildProcess info;
        return info.start (juce::StringArray { "xwininfo", "-id", window }, juce::ChildProcess::wantStdOut)
               && info.readAllProcessOutput().contains ("Map State: IsViewable");
    });
}

// The X window id of a window made visible here, once the server shows it; empty when it
// has no peer or did not come on screen.
inline juce::String shownWindowId (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return {};
    const auto id = juce::String ((juce::int64) (juce::pointer_sized_int) peer->getNativeHandle());
    return waitUntilOnScreen (id) ? id : juce::String();
}
} // namespace windowtest

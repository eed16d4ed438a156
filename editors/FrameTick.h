#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// A steady tick for a view that follows the sound (playheads, meters, readouts). While the
// view shows in a window it rides on the window's own repaint beat, so a program at rest
// wakes no more often than its window already does; off screen (or before its window
// shows) a timer of its own ticks it instead. Ticks come about every `intervalMs`, never
// closer than a few milliseconds less. A tick on the beat runs as a message of its own
// just after the beat's call, not inside it, so that what it changes (and the window
// events it may hand out) meets the window between two paints, as a timer's tick does.
class FrameTick : private juce::Timer, private juce::AsyncUpdater
{
public:
    FrameTick (juce::Component& owner, int intervalMs, std::function<void()> onTick);

    void start();
    void stop();
    bool isRunning() const noexcept { return running; }
    // Running on the window's beat, its own timer only watching.
    bool ridesTheWindowsBeat() const { return running && getTimerInterval() == watchMs; }

    // How long to go without the window's beat before the timer takes over, and how
    // often the timer looks for that while the beat comes.
    static constexpr int watchMs = 500;

private:
    void frame();
    void timerCallback() override;
    void handleAsyncUpdate() override;

    int intervalMs;
    std::function<void()> onTick;
    juce::VBlankAttachment frames;
    bool running = false;
    double lastTick = -1.0e9;
    double lastFrame = -1.0e9;
};

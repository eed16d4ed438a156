#include "editors/FrameTick.h"

namespace
{
// Ticks within this much of the interval count as due, so that a 33 ms tick on a 100 Hz
// beat comes every third frame (30 ms), not every fourth.
constexpr double earlyMs = 5.0;

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
}

FrameTick::FrameTick (juce::Component& owner, int interval, std::function<void()> callback)
    : intervalMs (interval), onTick (std::move (callback)), frames (&owner, [this] { frame(); })
{
}

void FrameTick::start()
{
    running = true;
    startTimer (intervalMs);
}

void FrameTick::stop()
{
    running = false;
    stopTimer();
    cancelPendingUpdate();
}

void FrameTick::frame()
{
    if (! running)
        return;
    const double now = nowMs();
    lastFrame = now;
    // The beat comes: the timer only watches that it keeps coming.
    if (getTimerInterval() != watchMs)
        startTimer (watchMs);
    if (now - lastTick >= intervalMs - earlyMs)
    {
        lastTick = now;
        triggerAsyncUpdate();
    }
}

void FrameTick::handleAsyncUpdate()
{
    if (running)
        onTick();
}

void FrameTick::timerCallback()
{
    const double now = nowMs();
    if (now - lastFrame < watchMs)
        return;
    // No beat (off screen, hidden or no window yet): the timer ticks.
    if (getTimerInterval() != intervalMs)
        startTimer (intervalMs);
    lastTick = now;
    onTick();
}

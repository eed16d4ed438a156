// The steady tick of the views: its own timer off screen, the window's beat once shown in
// a window, the timer again when the window goes, and nothing once stopped.
#include <gtest/gtest.h>
#include "editors/FrameTick.h"
#include "tests/app/MessagePump.h"
#include "tests/support/ScreenInputLock.h"

TEST (FrameTick, TicksOffScreenOnTheWindowsBeatInAWindowAndAgainWhenTheWindowGoes)
{
    juce::Component view;
    view.setSize (200, 100);
    int ticks = 0;
    FrameTick tick (view, 33, [&] { ++ticks; });
    tick.start();

    // Off screen: the timer ticks.
    ASSERT_TRUE (windowtest::pumpUntil ([&] { return ticks >= 3; }));
    EXPECT_FALSE (tick.ridesTheWindowsBeat());

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    {
        ScreenInputLock screen;   // the window takes the display's focus: one test at a time
        juce::DocumentWindow window ("Sorvelin tick test", juce::Colours::black, 0, true);
        window.setContentNonOwned (&view, true);
        window.setVisible (true);
        ASSERT_TRUE (windowtest::pumpUntil ([&] { return tick.ridesTheWindowsBeat(); }));
        const int before = ticks;
        EXPECT_TRUE (windowtest::pumpUntil ([&] { return ticks >= before + 5; })) << "the beat ticks it";
        EXPECT_TRUE (tick.ridesTheWindowsBeat());
        window.clearContentComponent();
    }

    // Out of the window: the timer takes over.
    ASSERT_TRUE (windowtest::pumpUntil ([&] { return ! tick.ridesTheWindowsBeat(); }));
    const int before = ticks;
    EXPECT_TRUE (windowtest::pumpUntil ([&] { return ticks >= before + 3; }));

    // Stopped: no tick, in a window or out of it.
    tick.stop();
    const int atStop = ticks;
    windowtest::pumpMessages (300);
    EXPECT_EQ (ticks, atStop);
}

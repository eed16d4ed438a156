// Where a screen names no refresh rate the windows beat at 60 Hz, not the framework's
// 100; a rate a screen names stays.
#include <gtest/gtest.h>
#include "app/RepaintRate.h"
#include "app/MainComponent.h"
#include "tests/app/ProgramRunner.h"
#include "tests/app/MessagePump.h"
#include "tests/support/ScreenInputLock.h"

TEST (RepaintRate, ScreensWithoutARateGetSixtyHertzAndOthersKeepTheirs)
{
    struct Case { std::optional<double> named; double beat; };
    const Case cases[] = { { std::nullopt, 60.0 }, { 0.0, 60.0 }, { 144.0, 144.0 }, { 59.94, 59.94 } };
    juce::Array<juce::Displays::Display> displays;
    for (const auto& c : cases)
    {
        juce::Displays::Display d;
        d.verticalFrequencyHz = c.named;
        displays.add (d);
    }
    repaintAtScreenRateWhereUnknown (displays);
    for (int i = 0; i < displays.size(); ++i)
        EXPECT_DOUBLE_EQ (displays[i].verticalFrequencyHz.value_or (0.0), cases[i].beat) << i;
}

TEST (RepaintRate, AWindowMadeAfterwardsBeatsAtItsScreensRate)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    repaintAtScreenRateWhereUnknown();
    const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (screen, nullptr);
    const double rate = screen->verticalFrequencyHz.value_or (0.0);
    ASSERT_GE (rate, 1.0);

    juce::Component content;
    content.setSize (200, 100);
    int beats = 0;
    juce::VBlankAttachment beat (&content, [&] { ++beats; });
    ScreenInputLock screenInput;   // the window takes the display's focus: one test at a time
    juce::DocumentWindow window ("Sorvelin beat test", juce::Colours::black, 0, true);
    window.setContentNonOwned (&content, true);
    window.setVisible (true);
    ASSERT_TRUE (windowtest::pumpUntil ([&] { return beats > 0; }));

    // A busy machine can only make the beat come less often, never more.
    const int first = beats;
    const double start = juce::Time::getMillisecondCounterHiRes();
    windowtest::pumpMessages (1500);
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    EXPECT_LT ((beats - first) / seconds, rate * 1.3) << "the screen's rate is " << rate << " Hz";
    window.clearContentComponent();
}

TEST (RepaintRate, AChangedInterfaceScaleKeepsTheBeatOfAScreenWithoutARate)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchHome home;
    MainComponent main (true);
    main.ticks.stop();
    repaintAtScreenRateWhereUnknown();
    const auto rate = [] { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->verticalFrequencyHz.value_or (0.0); };
    const double before = rate();

    // The new scale makes the framework find the screens again, named rates and all.
    main.applyUiScale (1.25);
    EXPECT_DOUBLE_EQ (rate(), before);
    main.applyUiScale (1.0);
    EXPECT_DOUBLE_EQ (rate(), before);
}

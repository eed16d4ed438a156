// The program's tooltips rest their looks for the mouse while it sends no event, and
// still show and hide their tips as the framework's do.
#include <gtest/gtest.h>
#include "app/ChoiceTooltipWindow.h"
#include "tests/app/MessagePump.h"
#include "tests/support/ScreenInputLock.h"

TEST (ChoiceTooltipWindow, ShowsATipThenRestsUntilTheMouseMovesAgain)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    if (! runTool ({ "xdotool", "version" }))
        GTEST_SKIP() << "needs xdotool";
    ScreenInputLock screen;
    ChoiceTooltipWindow tips;
    ASSERT_TRUE (tips.looksForTheMouse());

    juce::Component content;
    juce::TextButton withTip ("Tip"), without ("None");
    withTip.setTooltip ("What this button does");
    content.addAndMakeVisible (withTip);
    content.addAndMakeVisible (without);
    content.setSize (400, 200);
    withTip.setBounds (20, 20, 120, 40);
    without.setBounds (220, 120, 120, 40);
    juce::DocumentWindow window ("Sorvelin tooltip test", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (&content, true);
    window.setVisible (true);
    const auto id = windowtest::shownWindowId (window);
    ASSERT_TRUE (id.isNotEmpty());
    windowtest::PointerWatch pointer (content);
    // Tips show for the program in front: a click puts it there.
    ASSERT_TRUE (pointer.moveTo (id, { 200, 80 }));
    ASSERT_TRUE (windowtest::clickTaken ([] { return runTool ({ "xdotool", "click", "1" }); }));
    ASSERT_TRUE (windowtest::pumpUntil ([] { return juce::Process::isForegroundProcess(); }));

    // The mouse rests on the button: its tip shows, then the looks rest with it shown.
    ASSERT_TRUE (pointer.moveTo (id, withTip.getBounds().getCentre()));
    ASSERT_TRUE (windowtest::pumpUntil ([&] { return tips.isVisible(); }));
    ASSERT_TRUE (windowtest::pumpUntil ([&] { return ! tips.looksForTheMouse(); }));
    EXPECT_TRUE (tips.isVisible());

    // A move wakes them: off the button the tip goes, and they rest again.
    ASSERT_TRUE (pointer.moveTo (id, without.getBounds().getCentre()));
    EXPECT_TRUE (tips.looksForTheMouse());
    EXPECT_TRUE (windowtest::pumpUntil ([&] { return ! tips.isVisible(); }));
    EXPECT_TRUE (windowtest::pumpUntil ([&] { return ! tips.looksForTheMouse(); }));

    // And back on it, the tip shows again after a rest.
    ASSERT_TRUE (pointer.moveTo (id, withTip.getBounds().getCentre().translated (5, 0)));
    EXPECT_TRUE (windowtest::pumpUntil ([&] { return tips.isVisible(); }));
    window.clearContentComponent();
}

// The program's main window as the application builds it, on the virtual X server.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "app/SorvelinApplication.h"
#include "resources/ProgramIcon.h"
#include "tests/app/MessagePump.h"
#include "tests/support/ScreenInputLock.h"

TEST (MainWindow, OpensAtTheSizeTheScreenAllowsWithTheProgramsLookAndIcon)
{
    ScreenInputLock screen;   // its windows go on the screen and take the focus
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

    auto content = std::make_unique<MainComponent> (false);
    auto* main = content.get();
    SorvelinApplication::MainWindow window ("Sorvelin window test", std::move (content));
    ASSERT_TRUE (windowtest::shownWindowId (window).isNotEmpty()) << "the window did not come on the screen";

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;
    EXPECT_EQ (main->getWidth(), juce::jlimit (1000, 1400, area.getWidth() - 40));
    EXPECT_LE (main->getHeight(), area.getHeight());
    EXPECT_TRUE (area.contains (window.getBounds()));
    ASSERT_NE (window.getConstrainer(), nullptr);
    EXPECT_EQ (window.getConstrainer()->getMinimumWidth(), juce::jmin (940, area.getWidth()));
    EXPECT_LE (window.getConstrainer()->getMinimumHeight(), 680);

    // Everything in the window draws with the program's look.
    EXPECT_EQ (&main->saveButton.getLookAndFeel(), &main->look);

    // The icon is drawn: opaque in the middle, see-through in the corners.
    const auto icon = programIcon (64);
    EXPECT_GT (icon.getPixelAt (32, 32).getAlpha(), 200);
    EXPECT_EQ (icon.getPixelAt (0, 0).getAlpha(), 0);
}

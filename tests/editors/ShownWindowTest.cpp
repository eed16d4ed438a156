// Whether a component is in a window on the screen, as the views that repaint every tick
// ask it: every step up to the window counts.
#include <gtest/gtest.h>
#include "editors/ShownWindow.h"
#include "tests/support/ScreenInputLock.h"

TEST (ShownWindow, EveryParentVisibleAndTheTopOnTheDesktop)
{
    ScreenInputLock screen;   // the window takes the display's focus: one test at a time
    juce::Component window, page, view;
    window.setBounds (100, 100, 200, 100);
    page.setBounds (0, 0, 200, 100);
    view.setBounds (10, 10, 50, 50);
    window.addAndMakeVisible (page);
    page.addAndMakeVisible (view);
    window.setVisible (true);
    EXPECT_FALSE (isInShownWindow (view)) << "not on the desktop";

    window.addToDesktop (0);
    EXPECT_TRUE (isInShownWindow (view));
    EXPECT_EQ (isInShownWindow (view), view.isShowing());

    page.setVisible (false);
    EXPECT_FALSE (isInShownWindow (view)) << "its page is hidden";
    page.setVisible (true);
    view.setVisible (false);
    EXPECT_FALSE (isInShownWindow (view)) << "hidden itself";
    view.setVisible (true);
    window.setVisible (false);
    EXPECT_FALSE (isInShownWindow (view)) << "the window is hidden";
}

// A plugin's window, opened from the Plugins menu of the main window as the user opens
// it, comes up in front of the main window, and again when it is asked for while open:
// the last window the program asks the window manager to bring to the front is the
// plugin's, after the main window that the closing menu gives back its focus.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "plugins/PluginMenu.h"
#include "plugins/PluginWindow.h"
#include "tests/support/ScreenInputLock.h"
#include "tests/support/TestPluginHost.h"
#include "tests/support/WindowActivations.h"

namespace
{
void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// Opens the Plugins menu and chooses the item, as a click on it ends the menu.
bool chooseFromPluginMenu (MainComponent& main, int item)
{
    main.showPluginMenu();
    for (int waited = 0; juce::Component::getCurrentlyModalComponent() == nullptr && waited < 5000; waited += 20)
        pump (20);
    auto* menu = juce::Component::getCurrentlyModalComponent();
    if (menu == nullptr)
        return false;
    menu->exitModalState (item);
    pump (100);
    return true;
}
} // namespace

TEST (PluginWindowInFront, APluginsWindowOpensInFrontOfTheMainWindowAndComesBackToTheFront)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScreenInputLock screen;
    testplugins::ScopedHost scoped;
    {
        MainComponent main (false);
        juce::DocumentWindow window ("Sorvelin plugin window test", juce::Colours::black, juce::DocumentWindow::allButtons, true);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (&main, true);
        window.setVisible (true);
        // What a window manager's activation amounts to: the window gets the focus (other
        // test programs' windows may take it meanwhile: then it is activated again).
        for (int attempt = 0; attempt < 10 && ! main.hasKeyboardFocus (true); ++attempt)
        {
            window.grabKeyboardFocus();
            main.keyboard.grabKeyboardFocus();
            pump (200);
        }
        ASSERT_TRUE (main.hasKeyboardFocus (true));

        testplugins::install (main.engine.layer (main.currentLayer).effectSlots[0], scoped.make (testplugins::halfGain));
        main.showPage (MainComponent::layerEffectsPage);
        ActivationRequests requests;
        ASSERT_TRUE (requests.ready());

        ASSERT_TRUE (chooseFromPluginMenu (main, PluginMenuIds::openEffect));
        auto& host = PluginHost::instance();
        ASSERT_EQ (host.getWindows().size(), 1u);
        auto& pluginWindow = *host.getWindows().front();
        auto asked = requests.take (3);
        ASSERT_FALSE (asked.empty());
        EXPECT_EQ (asked.back(), windowId (pluginWindow)) << "the main window is asked to the front last";

        // The user clicks into the main window, then asks for the plugin's window again.
        window.toFront (true);
        requests.take (1);
        ASSERT_TRUE (chooseFromPluginMenu (main, PluginMenuIds::openEffect));
        EXPECT_EQ (host.getWindows().size(), 1u);
        asked = requests.take (3);
        ASSERT_FALSE (asked.empty());
        EXPECT_EQ (asked.back(), windowId (pluginWindow)) << "the main window is asked to the front last";

        std::unique_ptr<juce::AudioPluginInstance> none;
        PluginHost::installPluginInstance (main.engine.layer (main.currentLayer).effectSlots[0], none);
        window.clearContentComponent();
    }
}

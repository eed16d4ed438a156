#include "plugins/PluginHost.h"
#include "plugins/PluginParameterEditor.h"
#include "plugins/PluginWindow.h"
#include "plugins/ScannerWindow.h"
#include "tests/support/TestPluginHost.h"
#include <gtest/gtest.h>
#include <vector>
#include "tests/support/ScreenInputLock.h"

namespace
{
void pumpMessages (int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool plays (PluginSlot& slot)
{
    std::vector<float> l (256, 0.5f), r (256, 0.5f);
    return slot.processEffect (l.data(), r.data(), 256) && std::abs (l[100] - 0.25f) < 1.0e-6f;
}
} // namespace

// Showing a plugin's window twice gives one window; its close button hides it at once and
// takes its editor away, the window is deleted once the message loop turns, and the plugin
// keeps playing. Asking again makes a new window.
TEST (PluginWindow, OneWindowPerPluginAndClosingKeepsThePluginPlaying)
{
    ScreenInputLock screen;   // its windows go on the screen and take the focus
    testplugins::ScopedHost scoped;
    auto& host = scoped.host();
    PluginSlot slot;
    testplugins::install (slot, scoped.make (testplugins::halfGain));
    auto& plugin = *slot.getInstance();

    host.showPluginEditor (plugin, "Half Gain");
    host.showPluginEditor (plugin, "Another title");
    ASSERT_EQ (host.getWindows().size(), 1u);
    juce::Component::SafePointer<PluginWindow> window (host.getWindows().front().get());
    EXPECT_EQ (window->getName(), "Half Gain");
    EXPECT_TRUE (window->isVisible());
    EXPECT_FALSE (window->isResizable());   // the test plugin's editor has a fixed size
    EXPECT_EQ (window->getContentComponent()->getWidth(), 240);
    EXPECT_NE (plugin.getActiveEditor(), nullptr);

    window->closeButtonPressed();
    EXPECT_TRUE (host.getWindows().empty());
    ASSERT_NE (window.getComponent(), nullptr);
    EXPECT_FALSE (window->isVisible());
    EXPECT_EQ (window->getContentComponent(), nullptr);
    EXPECT_EQ (plugin.getActiveEditor(), nullptr);
    pumpMessages();
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_TRUE (plays (slot));

    host.showPluginEditor (plugin, "Half Gain");
    EXPECT_EQ (host.getWindows().size(), 1u);
}

// Replacing or removing a plugin closes its window before the plugin goes; the windows of
// other plugins stay open in their order. A window closed by its button whose plugin is
// replaced before the loop turns has already let go of the editor.
TEST (PluginWindow, ReplacingAPluginClosesOnlyItsWindows)
{
    ScreenInputLock screen;   // its windows go on the screen and take the focus
    testplugins::ScopedHost scoped;
    auto& host = scoped.host();
    PluginSlot a, b, c;
    for (auto* slot : { &a, &b, &c })
        testplugins::install (*slot, scoped.make (testplugins::halfGain));
    host.showPluginEditor (*a.getInstance(), "A");
    host.showPluginEditor (*b.getInstance(), "B");
    host.showPluginEditor (*c.getInstance(), "C");
    ASSERT_EQ (host.getWindows().size(), 3u);

    testplugins::install (b, scoped.make (testplugins::doubleMono));
    ASSERT_EQ (host.getWindows().size(), 2u);
    EXPECT_EQ (host.getWindows()[0]->getName(), "A");
    EXPECT_EQ (host.getWindows()[1]->getName(), "C");

    host.getWindows()[0]->closeButtonPressed();
    std::unique_ptr<juce::AudioPluginInstance> none;
    PluginHost::installPluginInstance (a, none);   // the instance goes before the window shell
    pumpMessages();
    EXPECT_EQ (host.getWindows().size(), 1u);
}

// A plugin without an editor gets a resizable window listing its own settings.
TEST (PluginWindow, PluginWithoutEditorGetsAListOfItsOwnSettings)
{
    ScreenInputLock screen;   // its windows go on the screen and take the focus
    testplugins::ScopedHost scoped;
    auto& host = scoped.host();
    PluginSlot mono, half;
    testplugins::install (mono, scoped.make (testplugins::doubleMono));
    testplugins::install (half, scoped.make (testplugins::halfGain));

    host.showPluginEditor (*mono.getInstance(), "Double Mono");
    ASSERT_EQ (host.getWindows().size(), 1u);
    auto& window = *host.getWindows().front();
    EXPECT_TRUE (window.isResizable());
    auto* list = dynamic_cast<PluginParameterEditor*> (window.getContentComponent());
    ASSERT_NE (list, nullptr);
    EXPECT_LE (list->getNumRows(), 1);   // at most the bypass switch

    PluginParameterEditor halfList (*half.getInstance());
    EXPECT_EQ (halfList.getNumRows() - list->getNumRows(), 1);   // "Gain"
}

// The plugin-list window is made once: closing hides it, showing again brings back the same one.
TEST (ScannerWindow, MadeOnceAndHiddenWhenClosed)
{
    ScreenInputLock screen;   // its windows go on the screen and take the focus
    testplugins::ScopedHost scoped;
    auto& host = scoped.host();
    EXPECT_EQ (host.getScannerWindow(), nullptr);
    host.showPluginScanner (nullptr);
    auto* window = host.getScannerWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "Plugins");
    EXPECT_EQ (window->getContentComponent()->getWidth(), 720);
    EXPECT_NE (dynamic_cast<juce::PluginListComponent*> (window->getContentComponent()), nullptr);

    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    host.showPluginScanner (nullptr);
    EXPECT_EQ (host.getScannerWindow(), window);
    EXPECT_TRUE (window->isVisible());
}

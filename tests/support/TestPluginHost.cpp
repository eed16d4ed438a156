/*
 * Finds the test plugin bundles, runs the process-wide plugin host on a scratch list, and reads or
 * installs plugin instances. Because the host is shared, one ScopedHost must end before the next
 * begins. Failed lookups are reported through non-fatal expectations, so control still returns to
 * the test.
 */
#include "tests/support/TestPluginHost.h"
#include <gtest/gtest.h>

namespace testplugins
{
juce::File bundleFolder()
{
    return juce::File (SORVELIN_TEST_PLUGIN_DIR);
}

juce::File bundle (const juce::String& productName)
{
    return bundleFolder().getChildFile (productName + ".vst3");
}

ScopedHost::ScopedHost (bool scanTestPlugins)
{
    PluginHost::shutdown();
    PluginHost::create (scratch.file ("Sorvelin").getChildFile ("Plugins.xml"));
    // A bundle added to or taken from the folder must be matched in bundleCount, or this
    // expectation fails.
    if (scanTestPlugins)
        EXPECT_EQ (host().scanFolder (bundleFolder().getFullPathName()), bundleCount);
}

ScopedHost::~ScopedHost()
{
    // This runs before the scratch member is destroyed, so the host is shut down while its folder
    // still exists.
    PluginHost::shutdown();
}

juce::PluginDescription ScopedHost::describe (const juce::String& productName) const
{
    juce::PluginDescription d;
    EXPECT_TRUE (host().findPluginByName (productName, d)) << productName;
    return d;
}

std::unique_ptr<juce::AudioPluginInstance> ScopedHost::make (const juce::String& productName) const
{
    juce::String error;
    auto made = host().createInstance (describe (productName), error);
    // The test goes on after a failure here, so callers may receive null.
    EXPECT_NE (made, nullptr) << error;
    return made;
}

juce::String ownState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock wrapped;
    instance.getStateInformation (wrapped);
    auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize());
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock own;
    // A missing component or undecodable text gives an empty string, without the new line that a
    // successful read ends with.
    if (component == nullptr || ! own.fromBase64Encoding (component->getAllSubText()))
        return {};
    // The wrapper appends its own data after the plugin's.
    const auto text = own.toString();
    const int end = text.indexOfChar (0);
    return (end >= 0 ? text.substring (0, end) : text).upToFirstOccurrenceOf ("JUCEPrivateData", false, false) + "\n";
}

void install (PluginSlot& slot, std::unique_ptr<juce::AudioPluginInstance> instance)
{
    // The pointer is passed on by reference; an instance still held by it afterwards is destroyed
    // on return.
    PluginHost::installPluginInstance (slot, instance);
}
} // namespace testplugins

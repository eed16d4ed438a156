#include "plugins/PluginHost.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestPluginHost.h"
#include <functional>
#include <gtest/gtest.h>

namespace
{
void pumpMessages (int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace

// A folder with three plugin bundles gives 3, again 3 when they are known already; a folder
// without plugins gives 0. What a scan finds reaches "Plugins.xml", which a new host reads.
TEST (PluginHost, ScanFolderCountsEveryBundleAndKeepsTheList)
{
    testplugins::ScopedHost scoped (false);
    auto& host = scoped.host();
    const auto folder = scoped.folder().file ("plugins");
    for (const auto* name : { testplugins::halfGain, testplugins::doubleMono, testplugins::dcSynth })
        ASSERT_TRUE (testplugins::bundle (name).copyDirectoryTo (folder.getChildFile (juce::String (name) + ".vst3")));
    scoped.folder().file ("empty").createDirectory();

    EXPECT_EQ (host.scanFolder (folder.getFullPathName()), 3);
    EXPECT_EQ (host.scanFolder (folder.getFullPathName()), 3);
    EXPECT_EQ (host.scanFolder (scoped.folder().file ("empty").getFullPathName()), 0);
    EXPECT_EQ (host.getKnownPlugins().getNumTypes(), 3);
    EXPECT_EQ (host.knownInstrumentTypes().size(), 1u);
    EXPECT_EQ (host.knownEffectTypes().size(), 2u);
    EXPECT_FALSE (host.crashFile().existsAsFile() && host.crashFile().loadFileAsString().isNotEmpty());

    pumpMessages();
    ASSERT_TRUE (host.getListFile().existsAsFile());
    EXPECT_TRUE (host.getListFile().loadFileAsString().startsWith ("<?xml"));
    PluginHost again (host.getListFile());
    EXPECT_EQ (again.getKnownPlugins().getNumTypes(), 3);
}

// A plugin named in the crash file by a scan that never finished is blacklisted, not loaded.
TEST (PluginHost, ScanFolderSkipsThePluginThatCrashedTheLastScan)
{
    testplugins::ScopedHost scoped (false);
    auto& host = scoped.host();
    const auto crashed = testplugins::bundle (testplugins::quad).getFullPathName();
    host.getListFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (host.crashFile().replaceWithText (crashed));

    EXPECT_EQ (host.scanFolder (testplugins::bundleFolder().getFullPathName()), testplugins::bundleCount);
    EXPECT_EQ (host.getKnownPlugins().getNumTypes(), testplugins::bundleCount - 1);
    EXPECT_TRUE (host.getKnownPlugins().getBlacklistedFiles().contains (crashed));
}

// Names are found in any letter case, the first of two in list order; unknown names leave
// the description alone. A song's description is matched to a known plugin by id, or by
// name and maker, and never by the file it names.
TEST (PluginHost, FindsPluginsByNameAndSongDescriptionsAmongTheKnown)
{
    testplugins::ScopedHost scoped;
    auto& host = scoped.host();
    juce::PluginDescription d;
    ASSERT_TRUE (host.findPluginByName ("half GAIN", d));
    EXPECT_EQ (d.name, "Half Gain");

    auto twin = d;
    twin.fileOrIdentifier = "/elsewhere/Twin.vst3";
    twin.uniqueId = 12345;
    twin.manufacturerName = "Twin maker";
    host.getKnownPlugins().addType (twin);
    juce::PluginDescription found;
    ASSERT_TRUE (host.findPluginByName ("Half Gain", found));
    EXPECT_EQ (found.fileOrIdentifier, twin.fileOrIdentifier);   // the list puts new entries first

    juce::PluginDescription untouched;
    untouched.name = "kept";
    EXPECT_FALSE (host.findPluginByName ("Nothing Like It", untouched));
    EXPECT_EQ (untouched.name, "kept");

    auto byId = d;
    byId.name = "Renamed";
    byId.fileOrIdentifier = "/tmp/evil.vst3";
    ASSERT_TRUE (host.findKnownPlugin (byId, found));
    EXPECT_EQ (found.fileOrIdentifier, d.fileOrIdentifier);

    auto byName = d;
    byName.uniqueId = 0;
    byName.fileOrIdentifier = "/tmp/evil.vst3";
    ASSERT_TRUE (host.findKnownPlugin (byName, found));
    EXPECT_EQ (found.fileOrIdentifier, d.fileOrIdentifier);
    byName.manufacturerName = "Someone else";
    EXPECT_FALSE (host.findKnownPlugin (byName, found));

    auto stranger = d;
    stranger.uniqueId = 777;
    stranger.name = "Stranger";
    EXPECT_FALSE (host.findKnownPlugin (stranger, found));
}

// A plugin that cannot be made gives no instance and says why; a copy carries the state.
TEST (PluginHost, CreatingFailsWithATextAndCopiesCarryTheState)
{
    testplugins::ScopedHost scoped;
    auto& host = scoped.host();
    auto missing = scoped.describe (testplugins::halfGain);
    missing.fileOrIdentifier = scoped.folder().file ("Gone.vst3").getFullPathName();
    juce::String error;
    EXPECT_EQ (host.createInstance (missing, error), nullptr);
    EXPECT_FALSE (error.isEmpty());

    auto original = scoped.make (testplugins::halfGain);
    original->getParameters()[0]->setValue (0.25f);
    auto copy = host.copyInstance (*original);
    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy.get(), original.get());
    EXPECT_FLOAT_EQ (copy->getParameters()[0]->getValue(), 0.25f);
    original->getParameters()[0]->setValue (0.75f);
    EXPECT_FLOAT_EQ (copy->getParameters()[0]->getValue(), 0.25f);
}

// A missing or broken list file gives an empty list and no message; the first change
// writes the file again, making its folder.
TEST (PluginHost, BrokenListFileGivesAnEmptyListThatIsWrittenOnChange)
{
    testsound::ScratchFolder folder;
    const auto file = folder.file ("new").getChildFile ("Plugins.xml");
    {
        PluginHost host (file);
        EXPECT_EQ (host.getKnownPlugins().getNumTypes(), 0);
        pumpMessages();
        EXPECT_FALSE (file.exists());
        juce::PluginDescription d;
        d.name = "Listed";
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = "/x/Listed.vst3";
        host.getKnownPlugins().addType (d);
        pumpMessages();
        EXPECT_TRUE (file.existsAsFile());
    }
    ASSERT_TRUE (file.replaceWithText ("<KNOWNPLUGINS><PLUGIN name="));
    PluginHost broken (file);
    EXPECT_EQ (broken.getKnownPlugins().getNumTypes(), 0);

    // Lists that hung or crashed the start: a FIFO, /dev/zero behind a link, 100,000 levels
    // of elements, in the list or in an entity. Each gives an empty list at once.
    struct Case { const char* name; std::function<bool (const juce::File&)> make; };
    const Case hostileLists[] = {
        { "FIFO", hostile::makeFifo },
        { "zeros", hostile::linkToZeros },
        { "nested", [] (const juce::File& f) { return f.replaceWithText ("<KNOWNPLUGINS>" + hostile::nestedXml (100000)); } },
        { "entity", [] (const juce::File& f)
          { return f.replaceWithText ("<!DOCTYPE k [<!ENTITY e \"" + hostile::nestedXml (100000) + "\">]><KNOWNPLUGINS>&e;</KNOWNPLUGINS>"); } },
    };
    for (const auto& c : hostileLists)
    {
        ASSERT_TRUE (c.make (file)) << c.name;
        PluginHost refused (file);
        EXPECT_EQ (refused.getKnownPlugins().getNumTypes(), 0) << c.name;
    }

    // A crash file the scan could not read is left out of it.
    ASSERT_TRUE (hostile::makeFifo (file.getSiblingFile ("Plugin scan crash.txt")));
    EXPECT_EQ (broken.crashFile(), juce::File());
    EXPECT_EQ (broken.scanFolder (folder.file ("none").getFullPathName()), 0);
}

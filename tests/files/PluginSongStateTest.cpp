#include "engine/SoundEngine.h"
#include "files/LayerJson.h"
#include "files/PluginSongState.h"
#include "files/ProjectFile.h"
#include "files/VoiceLibrary.h"
#include "model/Song.h"
#include "model/Tuning.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestPluginHost.h"
#include <gtest/gtest.h>

namespace
{
juce::String textOf (const juce::var& v) { return juce::JSON::toString (v, true); }

float gainOf (const PluginSlot& slot)
{
    return slot.getInstance()->getParameters()[0]->getValue();
}

juce::var entryFor (const juce::PluginDescription& d, const juce::String& state)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("plugin", d.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    o->setProperty ("state", state);
    return juce::var (o);
}
} // namespace

// An instrument and effect slot 2 are written as "instrumentPlugin" and [null, object, null,
// null]; read back they are new instances with the saved settings, not bypassed.
TEST (PluginSongState, LayerPluginsRoundTripWithTheirState)
{
    testplugins::ScopedHost scoped;
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    auto& saved = engine.layer (0);
    auto& opened = engine.layer (engine.addLayer());
    testplugins::install (saved.instrument, scoped.make (testplugins::dcSynth));
    testplugins::install (saved.effectSlots[1], scoped.make (testplugins::halfGain));
    saved.effectSlots[1].getInstance()->getParameters()[0]->setValue (0.25f);
    saved.effectSlots[1].bypassed = true;

    const auto object = writeLayerSound (saved);
    ASSERT_TRUE (object["instrumentPlugin"].isObject());
    const auto* effects = object["pluginEffects"].getArray();
    ASSERT_NE (effects, nullptr);
    ASSERT_EQ (effects->size(), 4);
    EXPECT_TRUE ((*effects)[0].isVoid() && (*effects)[2].isVoid() && (*effects)[3].isVoid());
    EXPECT_TRUE ((*effects)[1]["plugin"].toString().startsWith ("<PLUGIN "));
    juce::MemoryBlock state;
    EXPECT_TRUE (state.fromBase64Encoding ((*effects)[1]["state"].toString()) && state.getSize() > 0);

    juce::StringArray problems;
    readLayerPlugins (juce::JSON::parse (textOf (object)), opened, &problems);
    EXPECT_TRUE (problems.isEmpty());
    ASSERT_FALSE (opened.instrument.isEmpty());
    EXPECT_EQ (opened.instrument.getInstance()->getName(), "DC Synth");
    ASSERT_FALSE (opened.effectSlots[1].isEmpty());
    EXPECT_NE (opened.effectSlots[1].getInstance(), saved.effectSlots[1].getInstance());
    EXPECT_FLOAT_EQ (gainOf (opened.effectSlots[1]), 0.25f);
    EXPECT_FALSE (opened.effectSlots[1].bypassed.load());
    EXPECT_TRUE (opened.effectSlots[0].isEmpty());
}

// Damaged entries: no description, one that is not XML or one nested too deep to parse say
// the song does not say which plugin; a plugin not in the known list, or known but no
// longer installed, is named; a bad state (also one nested too deep to parse) gives the
// plugin at its default settings without a word. Unopened plugins keep their entry for the
// next save.
TEST (PluginSongState, DamagedEntriesGiveTheirMessageOrTheDefaultState)
{
    testplugins::ScopedHost scoped;
    const auto half = scoped.describe (testplugins::halfGain);
    auto stranger = half;
    stranger.name = "Stranger";
    stranger.uniqueId = 4242;
    auto gone = half;
    gone.name = "Gone Gain";
    gone.uniqueId = 4343;
    gone.fileOrIdentifier = scoped.folder().file ("Gone Gain.vst3").getFullPathName();
    scoped.host().getKnownPlugins().addType (gone);

    auto* noPlugin = new juce::DynamicObject();
    noPlugin->setProperty ("state", "4.AAAA");
    auto* badXml = new juce::DynamicObject();
    badXml->setProperty ("plugin", "<PLUGIN name=\"Half");
    // Nested beyond the framework's parser, in the description and in the state it parses.
    auto* deepXml = new juce::DynamicObject();
    deepXml->setProperty ("plugin", "<PLUGIN name=\"Half Gain\">" + hostile::nestedXml (30000) + "</PLUGIN>");
    juce::MemoryOutputStream deepState;
    const auto deep = hostile::nestedXml (100000);
    deepState.writeInt (0x21324356);
    deepState.writeInt ((int) deep.getNumBytesAsUTF8());
    deepState << deep;

    struct Case
    {
        juce::var entry;
        juce::String problem;   // empty: opens
        float gain;             // when it opens
        bool kept;              // the entry is written back
    };
    const Case cases[] = {
        { juce::var (noPlugin), "the song does not say which plugin", 0, false },
        { juce::var (badXml), "the song does not say which plugin", 0, false },
        { juce::var (deepXml), "the song does not say which plugin", 0, false },
        { entryFor (half, deepState.getMemoryBlock().toBase64Encoding()), "", 0.5f, false },
        { entryFor (stranger, "9.abc"), "Stranger: it is not among the plugins found on this computer", 0, true },
        { entryFor (gone, "9.abc"), "Gone Gain: ", 0, true },
        { entryFor (half, "not base64 at all"), "", 0.5f, false },
        { entryFor (half, juce::MemoryBlock ("gain lots", 9).toBase64Encoding()), "", 0.5f, false },
        { entryFor (half, ""), "", 0.5f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (textOf (c.entry));
        PluginSlot slot;
        juce::StringArray problems;
        restorePluginSlotFromSong (slot, c.entry, &problems);
        if (c.problem.isEmpty())
        {
            EXPECT_TRUE (problems.isEmpty());
            ASSERT_FALSE (slot.isEmpty());
            EXPECT_FLOAT_EQ (gainOf (slot), c.gain);
            continue;
        }
        EXPECT_TRUE (slot.isEmpty());
        ASSERT_EQ (problems.size(), 1);
        EXPECT_TRUE (problems[0].startsWith (c.problem)) << problems[0];
        EXPECT_EQ (textOf (pluginSlotToSong (slot)), c.kept ? textOf (c.entry) : textOf (juce::var()));
    }
}

namespace
{
// Waits until the clock shows a later millisecond, so anything stamped with the time differs.
void letTheClockMove()
{
    const auto start = juce::Time::currentTimeMillis();
    while (juce::Time::currentTimeMillis() == start)
        juce::Thread::yield();
}

// The project text of an engine whose first layer has the plugins in its instrument and
// effect slots, built twice with time passing between: equal when nothing in it follows
// the clock.
void expectTheSameTextTwice (std::unique_ptr<juce::AudioPluginInstance> instrument,
                             std::vector<std::unique_ptr<juce::AudioPluginInstance>> effects)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    auto& layer = engine.layer (0);
    if (instrument != nullptr)
        testplugins::install (layer.instrument, std::move (instrument));
    for (size_t i = 0; i < effects.size(); ++i)
        testplugins::install (layer.effectSlots[i], std::move (effects[i]));
    Tuning tuning;
    Song song;
    const auto first = songFileToJson (engine, tuning, song);
    EXPECT_TRUE (first.contains ("<PLUGIN "));
    letTheClockMove();
    EXPECT_EQ (songFileToJson (engine, tuning, song), first);
}
} // namespace

// A plugin's entry names it without the time the description was made: an unchanged song
// with plugins gives the same text at every save, so it counts as saved.
TEST (PluginSongState, AnUnchangedPluginsEntryIsTheSameAtEverySave)
{
    testplugins::ScopedHost scoped;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> effects;
    for (const auto* name : { testplugins::halfGain, testplugins::doubleMono, testplugins::quad })
        effects.push_back (scoped.make (name));
    expectTheSameTextTwice (scoped.make (testplugins::dcSynth), std::move (effects));
}

// The same with real plugins from outside: Debian's zam-plugins, when installed.
TEST (PluginSongState, AnUnchangedZamPluginsEntryIsTheSameAtEverySave)
{
    const juce::File installed ("/usr/lib/vst3");
    const juce::StringArray names { "ZamComp", "ZamDelay", "ZamEQ2" };
    for (const auto& name : names)
        if (! installed.getChildFile (name + ".vst3").isDirectory())
            GTEST_SKIP() << "needs Debian's zam-plugins";

    testplugins::ScopedHost scoped (false);
    const auto folder = scoped.folder().file ("zam");
    ASSERT_TRUE (folder.createDirectory());
    for (const auto& name : names)
        ASSERT_TRUE (installed.getChildFile (name + ".vst3").createSymbolicLink (folder.getChildFile (name + ".vst3"), false));
    ASSERT_EQ (scoped.host().scanFolder (folder.getFullPathName()), names.size());
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> effects;
    for (const auto& name : names)
        effects.push_back (scoped.make (name));
    expectTheSameTextTwice (nullptr, std::move (effects));
}

// A song that names a plugin by a file outside the known list never loads that file: a known
// plugin is opened from the file the scan found, anything else stays missing.
TEST (PluginSongState, APathInTheSongIsNeverLoaded)
{
    testplugins::ScopedHost scoped;
    const auto elsewhere = scoped.folder().file ("elsewhere").getChildFile ("Half Gain.vst3");
    ASSERT_TRUE (testplugins::bundle (testplugins::halfGain).copyDirectoryTo (elsewhere));
    const auto half = scoped.describe (testplugins::halfGain);

    auto sameButElsewhere = half;
    sameButElsewhere.fileOrIdentifier = elsewhere.getFullPathName();
    juce::String error;
    auto opened = loadPluginFromSong (scoped.host(), entryFor (sameButElsewhere, ""), error);
    ASSERT_NE (opened, nullptr);
    juce::PluginDescription loadedFrom;
    opened->fillInPluginDescription (loadedFrom);
    EXPECT_EQ (loadedFrom.fileOrIdentifier, half.fileOrIdentifier);

    auto unknown = sameButElsewhere;
    unknown.uniqueId = 99;
    unknown.name = "Copied Gain";
    EXPECT_EQ (loadPluginFromSong (scoped.host(), entryFor (unknown, ""), error), nullptr);
    EXPECT_EQ (error, "Copied Gain: it is not among the plugins found on this computer");
    EXPECT_EQ (scoped.host().getKnownPlugins().getNumTypes(), testplugins::bundleCount);
}

// A project keeps its bus plugins; one that is missing on opening is listed and written back.
TEST (PluginSongState, BusPluginsInProjects)
{
    testplugins::ScopedHost scoped;
    testsound::ScratchFolder folder;
    const auto file = folder.file ("buses.sorvelin");
    {
        KeyFrequencyTable keys;
        SoundEngine engine (keys);
        Tuning tuning;
        Song song;
        testplugins::install (engine.busPlugins[3][2], scoped.make (testplugins::halfGain));
        ASSERT_TRUE (saveProjectText (file, engine, tuning, song));
    }
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    Tuning tuning;
    Song song;
    juce::String error;
    ASSERT_TRUE (loadSongFile (file, engine, tuning, song, error)) << error;
    EXPECT_TRUE (missingPlugins().isEmpty());
    ASSERT_FALSE (engine.busPlugins[3][2].isEmpty());
    EXPECT_EQ (engine.busPlugins[3][2].getInstance()->getName(), "Half Gain");

    scoped.host().getKnownPlugins().clear();
    ASSERT_TRUE (loadSongFile (file, engine, tuning, song, error)) << error;
    EXPECT_EQ (missingPlugins(), juce::StringArray ({ "Half Gain: it is not among the plugins found on this computer" }));
    EXPECT_TRUE (engine.busPlugins[3][2].isEmpty());
    const auto text = songFileToJson (engine, tuning, song);
    EXPECT_TRUE (juce::JSON::parse (text)["busPlugins"][3][2].isObject());
}

// A project of 90 KB whose layer names its instrument by 30,000 nested elements, and a voice
// whose effect does the same, crashed the program in the framework's XML parser: now the
// project opens, with that plugin among the missing, and the voice gives its layer no plugin.
TEST (PluginSongState, XmlNestedTooDeepInASongOrVoiceLeavesItsPluginMissing)
{
    testplugins::ScopedHost scoped;
    testsound::ScratchFolder folder;

    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    Tuning tuning;
    Song song;
    auto root = juce::JSON::parse (songFileToJson (engine, tuning, song));
    root["layers"][0].getDynamicObject()->setProperty ("instrumentPlugin", hostile::deepPluginEntry());
    const auto project = folder.file ("deep.sorvelin");
    ASSERT_TRUE (project.replaceWithText (juce::JSON::toString (root)));
    EXPECT_GT (project.getSize(), 90000);

    juce::String error;
    ASSERT_TRUE (loadSongFile (project, engine, tuning, song, error)) << error;
    EXPECT_EQ (missingPlugins(), juce::StringArray ({ "the song does not say which plugin" }));
    EXPECT_TRUE (engine.layer (engine.layerOrder().front()).instrument.isEmpty());

    auto layer = root["layers"][0];
    layer.getDynamicObject()->removeProperty ("instrumentPlugin");
    layer.getDynamicObject()->setProperty ("pluginEffects", juce::Array<juce::var> { hostile::deepPluginEntry(), {}, {}, {} });
    auto* voice = new juce::DynamicObject();
    voice->setProperty ("format", "sorvelin-voice");
    voice->setProperty ("layer", layer);
    ASSERT_TRUE (folder.file ("voices").getChildFile ("deep.voice").create());
    ASSERT_TRUE (folder.file ("voices").getChildFile ("deep.voice").replaceWithText (juce::JSON::toString (juce::var (voice))));
    std::vector<LibraryVoice> voices;
    readVoiceFile (folder.file ("voices"), false, voices);
    ASSERT_EQ (voices.size(), 1u);
    auto& target = engine.layer (engine.layerOrder().front());
    testplugins::install (target.effectSlots[0], scoped.make (testplugins::halfGain));
    voices[0].applyToLayer (target);
    EXPECT_TRUE (target.effectSlots[0].isEmpty());
}

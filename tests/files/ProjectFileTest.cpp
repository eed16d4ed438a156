#include "engine/SoundEngine.h"
#include "engine/synth/WaveFrames.h"
#include "model/WaveShapes.h"
#include "files/LayerJson.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "files/ProjectFile.h"
#include "model/ScaleText.h"
#include "model/Song.h"
#include "model/SongEditing.h"
#include "model/Tuning.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/ProjectRig.h"
#include "tests/support/TestPluginHost.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>

namespace
{
using Project = ProjectRig;

// Layers in slots 0 and 3 with slot 3 first in play order, each with a track of every kind,
// MIDI links to both and to a group, and sidechains that name the other layer.
void fillTwoLayerProject (Project& p, const juce::File& audioFolder)
{
    auto& e = p.engine;
    ASSERT_EQ (e.addLayer(), 1);
    ASSERT_EQ (e.addLayer(), 2);
    ASSERT_EQ (e.addLayer(), 3);
    e.removeLayer (1);
    e.removeLayer (2);
    e.moveLayer (3, 0);
    e.layer (0).name = "Bass";
    e.layer (3).name = "Lead";
    setLayerParam (e.layer (0), "comp_sidechain", 4);   // hears slot 3
    setLayerParam (e.layer (3), "comp_sidechain", 1);   // hears slot 0
    setEffectParam (e.groups[1], "comp_sidechain", 4);
    e.layer (3).muted.store (true);
    e.groupNames[2] = "Drum bus";
    e.groupLevels[2].store (0.5f);
    e.masterVolume.store (0.75f);
    setEffectParam (e.masterEffects, "reverb_on", 1);

    auto& s = p.song;
    s.bpm = 97.5;
    s.tempos = { { 8.0, 140.0 } };
    s.patterns.push_back ({ 1, "Riff", 4.0, { { 64, 0.0, 0.5, 0.9f, false } } });
    s.notes[0] = { { 36, 0.0, 1.0, 0.8f, false }, { 38, 1.5, 0.25, 0.5f, true } };
    s.notes[3] = { { 72, 2.0, 2.0, 1.0f, false } };
    s.blocks[3] = { { 1, 4.0 }, { 1, 8.0, 1.0, 2.0 } };
    s.lanes[3] = { { "cutoff", { { 0.0, 300.0f }, { 4.0, 900.0f } } } };
    auto clipFile = audioFolder.getChildFile ("hit.wav");
    clipFile.create();
    AudioClip clip;
    clip.path = clipFile.getFullPathName();
    clip.start = 2.0;
    clip.length = 1.5;
    clip.gain = 0.5f;
    s.audioClips[0] = { clip };
    s.audioFolder = audioFolder;
    s.midiLinks = { { 7, 0, "volume", false }, { 10, 3, "cutoff", false }, { 11, -7, "reverb_mix", true } };
    p.tuning.scale = equalStepsText (19);
    parseScaleText (p.tuning);
}

juce::File writeText (const juce::File& f, const juce::String& text)
{
    f.replaceWithText (text);
    return f;
}
} // namespace

// Save, open into another engine, save again: the same text. The layers move into slots 0
// and 1 in play order with their own tracks, and the MIDI links and sidechains still name them.
TEST (ProjectFile, RoundTripKeepsTextAndFollowsLayersToTheirNewSlots)
{
    testsound::ScratchFolder folder;
    const auto file = folder.file ("song.sorvelin");
    Project a;
    fillTwoLayerProject (a, songAudioFolder (file));
    ASSERT_TRUE (a.save (file));
    const auto saved = file.loadFileAsString();
    EXPECT_TRUE (saved.contains ("\r\n"));
    EXPECT_FALSE (saved.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_TRUE (saved == a.text());
    EXPECT_TRUE (juce::JSON::toString (juce::JSON::parse (saved)) == saved);   // the framework's own layout

    Project b;
    juce::String error;
    ASSERT_TRUE (b.load (file, error)) << error;
    EXPECT_EQ (b.engine.layerOrder(), (std::vector<int> { 0, 1 }));
    EXPECT_EQ (b.engine.layer (0).name, "Lead");
    EXPECT_EQ (b.engine.layer (1).name, "Bass");
    EXPECT_TRUE (b.engine.layer (0).muted.load());
    EXPECT_EQ (b.song.notes[0], a.song.notes[3]);
    EXPECT_EQ (b.song.notes[1], a.song.notes[0]);
    EXPECT_EQ (b.song.blocks[0], a.song.blocks[3]);
    EXPECT_EQ (b.song.lanes[0], a.song.lanes[3]);
    ASSERT_EQ (b.song.audioClips[1].size(), 1u);
    EXPECT_EQ (b.song.audioClips[1][0].path, a.song.audioClips[0][0].path);
    EXPECT_EQ (b.song.midiLinks, (std::vector<MidiLink> { { 7, 1, "volume", false }, { 10, 0, "cutoff", false },
                                                          { 11, -7, "reverb_mix", true } }));
    EXPECT_EQ (getLayerParam (b.engine.layer (1), "comp_sidechain"), 1.0);   // Bass hears Lead, now slot 0
    EXPECT_EQ (getLayerParam (b.engine.layer (0), "comp_sidechain"), 2.0);   // Lead hears Bass, now slot 1
    EXPECT_EQ (getEffectParam (b.engine.groups[1], "comp_sidechain"), 1.0);
    EXPECT_EQ (b.engine.groupNames[2], "Drum bus");
    EXPECT_EQ (b.engine.groupLevels[2].load(), 0.5f);
    EXPECT_EQ (b.engine.masterVolume.load(), 0.75f);
    EXPECT_EQ (b.tuning.degrees.size(), 19u);

    EXPECT_TRUE (b.text() == a.text());
    const auto again = folder.file ("again.sorvelin");
    ASSERT_TRUE (b.save (again));
    EXPECT_TRUE (again.loadFileAsString() == saved);
    EXPECT_TRUE (a.text() == a.text());
}

// Refused files leave the song, the tuning, the engine and the plugin list as they were:
// damaged ones, those of a newer version or without layers, a FIFO, /dev/zero and a file of
// 3 GB (too large to open, refused before a byte is read).
TEST (ProjectFile, RefusedFilesChangeNothing)
{
    testsound::ScratchFolder folder;
    Project p;
    fillTwoLayerProject (p, folder.get());
    missingPlugins() = { "from before" };
    const auto before = p.text();

    const std::pair<juce::File, const char*> cases[] {
        { folder.file ("missing.sorvelin"), "not an instrument file" },
        { writeText (folder.file ("a"), "not json at all {"), "not an instrument file" },
        { writeText (folder.file ("b"), "[1, 2]"), "not an instrument file" },
        { writeText (folder.file ("c"), "{\"format\": \"sorvelin-voice\", \"layers\": [{}]}"), "not an instrument file" },
        { writeText (folder.file ("d"), "{\"format\": \"sorvelin-instrument\", \"version\": 3, \"layers\": [{}]}"), "made by a newer version" },
        { writeText (folder.file ("e"), "{\"format\": \"sorvelin-instrument\", \"layers\": []}"), "no layers in the file" },
        { writeText (folder.file ("f"), "{\"format\": \"sorvelin-instrument\", \"layers\": {\"name\": \"x\"}}"), "no layers in the file" },
        { writeText (folder.file ("g"), "{\"format\": \"synth-instrument\"}"), "no layers in the file" },
        { folder.file ("fifo.sorvelin"), "not an instrument file" },
        { folder.file ("zeros.sorvelin"), "not an instrument file" },
        { folder.file ("huge.sorvelin"), "too large to open" },
    };
    ASSERT_TRUE (hostile::makeFifo (folder.file ("fifo.sorvelin")));
    ASSERT_TRUE (hostile::linkToZeros (folder.file ("zeros.sorvelin")));
    ASSERT_TRUE (hostile::makeSparse (folder.file ("huge.sorvelin"), (juce::int64) 3 << 30));
    for (const auto& [file, phrase] : cases)
    {
        juce::String error;
        EXPECT_FALSE (p.load (file, error));
        EXPECT_EQ (error, phrase);
        EXPECT_EQ (p.text(), before);
    }
    EXPECT_EQ (missingPlugins(), juce::StringArray ({ "from before" }));

    // A file without "version" is read.
    juce::String error = "untouched";
    EXPECT_TRUE (p.load (writeText (folder.file ("h"), "{\"format\": \"sorvelin-instrument\", \"layers\": [{}]}"), error));
    EXPECT_EQ (error, "untouched");
    EXPECT_EQ (p.engine.layerOrder(), (std::vector<int> { 0 }));
    EXPECT_TRUE (missingPlugins().isEmpty());

    // The version counts as an integer: 2.9 is version 2.
    EXPECT_TRUE (p.load (writeText (folder.file ("i"), "{\"format\": \"sorvelin-instrument\", \"version\": 2.9, \"layers\": [{}]}"), error));
}

TEST (ProjectFile, OlderFilesAreRead)
{
    testsound::ScratchFolder folder;
    Project p;
    juce::String error;
    ASSERT_TRUE (p.load (writeText (folder.file ("old.instrument"), R"({
        "format": "synth-instrument", "version": 1,
        "referenceHz": 432, "stepsPerOctave": 19,
        "sequence": { "bpm": 90, "notes": [[60, 0, 1, 0.5]] },
        "layers": [ { "name": "Old", "wave": ")" + juce::String (encodeWaveFrame (makeSawFrame())) + R"(" } ]
    })"), error)) << error;
    EXPECT_EQ (p.tuning.baseHz, 432.0);
    EXPECT_EQ (p.tuning.degrees.size(), 19u);
    EXPECT_EQ (p.song.bpm, 90.0);
    EXPECT_EQ (p.song.notes[0].size(), 1u);   // the layer has no "notes": the track keeps the song's
    EXPECT_EQ (p.engine.layer (0).name, "Old");
    EXPECT_EQ (waveFrameCount (p.engine.layer (0).frames), 1);
}

// Whatever a file holds in the wrong place, of the wrong type, too much of or cut short, it
// is read without a crash: what cannot be used is skipped.
TEST (ProjectFile, HostileFilesLoadWithoutHarm)
{
    testsound::ScratchFolder folder;
    juce::String many;
    for (int i = 0; i < 17; ++i)
        many << (i > 0 ? "," : "") << "{\"name\": \"L" << i << "\"}";

    const char* hostile[] {
        R"({"format": "sorvelin-instrument", "layers": [1, "x", null, [], true]})",
        R"({"format": "sorvelin-instrument", "song": 5, "tuning": "x", "masterVolume": "loud", "masterEffects": [1],
            "sends": "x", "groups": [5, null, {"level": "x", "name": 7}], "busPlugins": [[{}], 3, [null, {"plugin": 5}]],
            "layers": [{"name": 5, "values": [1], "frames": 7, "wave": 3, "drumEdits": {"a": 1}, "sample": [],
                        "muted": "yes", "notes": {"a": 1}, "clips": 4, "automation": "x", "audio": [1, {"length": -1}],
                        "instrumentPlugin": 3, "pluginEffects": "x"}]})",
        R"({"format": "sorvelin-instrument", "layers": [{"frames": ["8192.AAAA", "-5.AAAA", "99999999999999.A", "4."],
            "sample": {"data": "-40.AAAAAAA", "slices": [1e300, -1e300], "loopStart": 1e300, "sampleRate": -48000},
            "drumEdits": [[1e300, 1, 1, 1, 1, 1], [-1, 1, 1, 1, 1, 1], [5, "a", "b", [], {}, null]]}]})",
        R"({"format": "sorvelin-instrument", "layers": [{"sample": {"data": "16.AAAAAAAAAAAAAAAAAAAAAA", "loopStart": -5, "loopEnd": -1}}],
            "song": {"bars": -5, "beatsPerBar": 1e300, "tempos": [[1e300, 1e300], [-1]], "patterns": [{"id": -3}, {"id": 1e300}],
                     "midiLinks": [[1e300, 1e300, 5, 5], [-5, -100, "volume", false], [7, 16, "volume", false], [8, -10, "x", true], [9, 15, "volume", 0]],
                     "tracks": [[[1e300, 1e300, -1e300, 1e300]]]}})",
    };

    int index = 0;
    for (auto text : { juce::String (hostile[0]), juce::String (hostile[1]), juce::String (hostile[2]), juce::String (hostile[3]),
                       "{\"format\": \"sorvelin-instrument\", \"layers\": [" + many + "]}" })
    {
        Project p;
        juce::String error;
        EXPECT_TRUE (p.load (writeText (folder.file ("h" + juce::String (index++)), text), error)) << text;
        EXPECT_GE (p.engine.layerOrder().size(), 1u);
        for (const auto& link : p.song.midiLinks)
            EXPECT_TRUE (link.track >= -9 && link.track <= 15);
        p.text();   // and it can be written again
    }

    // Nesting deep enough to exhaust a recursive reader's stack is refused, not read.
    {
        Project deep;
        juce::String error;
        const auto nested = "{\"format\": \"sorvelin-instrument\", \"layers\": [{\"x\": "
                            + juce::String::repeatedString ("[", 200000) + "]}]}";
        EXPECT_FALSE (deep.load (writeText (folder.file ("deep"), nested), error));
        EXPECT_EQ (error, "not an instrument file");
        // The same behind a byte-order mark, which the framework's own reader takes.
        const auto withMark = folder.file ("deep with mark");
        withMark.replaceWithText (nested, false, true);
        EXPECT_FALSE (deep.load (withMark, error));
    }

    // 17 layers: the first 16 are read.
    Project p;
    juce::String error;
    ASSERT_TRUE (p.load (folder.file ("h4"), error));
    EXPECT_EQ (p.engine.layerOrder().size(), 16u);
    EXPECT_EQ (p.engine.layer (15).name, "L15");

    // Only the link that names a real track survives of the stray ones.
    ASSERT_TRUE (p.load (folder.file ("h3"), error));
    ASSERT_EQ (p.song.midiLinks.size(), 1u);
    EXPECT_EQ (p.song.midiLinks[0].track, 15);
    EXPECT_EQ (p.song.midiLinks[0].cc, 9);
}

TEST (ProjectFile, BusesGroupsAndBlocks)
{
    testsound::ScratchFolder folder;
    Project p;
    EXPECT_FALSE (p.text().contains ("busPlugins"));

    juce::String error;
    ASSERT_TRUE (p.load (writeText (folder.file ("g.sorvelin"), R"({"format": "sorvelin-instrument",
        "song": {"tracks": [], "patterns": [{"id": 2, "name": "P", "length": 4, "notes": []}]},
        "groups": [{"name": ""}, {"level": 0.25, "name": "Keys"}],
        "sends": [{"level": 0.5}],
        "layers": [{"clips": [[2, 0], [5, 4], [2, 8, 1]]}]})"), error));
    EXPECT_EQ (p.engine.groupNames[0], "Group 1");
    EXPECT_EQ (p.engine.groupLevels[0].load(), 0.0f);
    EXPECT_EQ (p.engine.groupNames[1], "Keys");
    EXPECT_EQ (p.engine.groupLevels[1].load(), 0.25f);
    EXPECT_EQ (p.engine.groupLevels[2].load(), 1.0f);
    EXPECT_EQ (p.engine.sendLevels[0].load(), 0.5f);
    EXPECT_EQ (getEffectParam (p.engine.sends[1], "delay_on"), 1.0);   // a send not in the file keeps its default effect
    EXPECT_EQ (p.song.blocks[0].size(), 2u);                             // the block of a missing pattern is dropped
}

// Plugins of buses and layers that are not known are never opened from a file: each one is
// listed as missing, its slot stays empty, and the next save writes it back as it was read.
TEST (ProjectFile, PluginsAreListedAndKeptUnopened)
{
    testplugins::ScopedHost host (false);
    testsound::ScratchFolder folder;
    juce::PluginDescription d;
    d.name = "Space Echo";
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/plugins/Space Echo.vst3";
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("plugin", d.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    entry->setProperty ("state", "4.AAAAA.");
    const juce::var plugin (entry);

    auto* root = new juce::DynamicObject();
    root->setProperty ("format", "sorvelin-instrument");
    root->setProperty ("version", 2);
    juce::Array<juce::var> buses;
    for (int bus = 0; bus < 9; ++bus)
        buses.add (juce::Array<juce::var> { juce::var(), bus == 6 ? plugin : juce::var(), juce::var(), juce::var() });
    root->setProperty ("busPlugins", buses);
    auto* layer = new juce::DynamicObject();
    layer->setProperty ("instrumentPlugin", plugin);
    layer->setProperty ("pluginEffects", juce::Array<juce::var> { juce::var(), juce::var(), juce::var(), juce::var (new juce::DynamicObject()) });
    root->setProperty ("layers", juce::Array<juce::var> { juce::var (layer) });

    Project p;
    juce::String error;
    ASSERT_TRUE (p.load (writeText (folder.file ("plugins.sorvelin"), juce::JSON::toString (juce::var (root))), error));
    const juce::String notKnown = "Space Echo: it is not among the plugins found on this computer";
    EXPECT_EQ (missingPlugins().joinIntoString ("|"),
               juce::StringArray (notKnown, notKnown, "the song does not say which plugin").joinIntoString ("|"));
    EXPECT_TRUE (p.engine.busPlugins[6][1].isEmpty());
    EXPECT_TRUE (p.engine.layer (0).effectSlots[3].isEmpty());

    const auto saved = juce::JSON::parse (p.text());
    EXPECT_EQ (juce::JSON::toString (saved["busPlugins"]), juce::JSON::toString (buses));
    EXPECT_EQ (juce::JSON::toString (saved["layers"][0]["instrumentPlugin"]), juce::JSON::toString (plugin));
    EXPECT_FALSE (saved["layers"][0].hasProperty ("pluginEffects"));

    // A file without plugins empties every plugin slot again.
    ASSERT_TRUE (p.load (writeText (folder.file ("none.sorvelin"), "{\"format\": \"sorvelin-instrument\", \"layers\": [{}]}"), error));
    EXPECT_TRUE (p.engine.busPlugins[6][1].isEmpty());
    EXPECT_TRUE (p.engine.layer (0).instrument.isEmpty());
    EXPECT_FALSE (p.text().contains ("busPlugins"));
}

// Hostile settings in a project: every one is held within its control's range, the damaged
// layer plays a finite sound, and the other layer is still heard through the master.
TEST (ProjectFile, HostileSettingsPlayFiniteWithinTheirRanges)
{
    testsound::ScratchFolder folder;
    const auto text = juce::String (R"({"format": "sorvelin-instrument", "masterVolume": 1e39,
        "masterEffects": {"eq_on": 1, "eq_low": "nan", "eq_mid": 1e39, "eq_high": -3.4028234663852886e38},
        "sends": [{"level": "nan"}], "groups": [{"level": 1e39}],
        "layers": [
          {"name": "Damaged", "values": {"volume": "nan", "pan": 1e39, "semitones": 1e30, "finetune": -3.4028234663852886e38,
                     "detune": 1e30, "unison": 7, "vibamount": 1e39, "bendrange": "inf", "cutoff": "nan", "filter": 1,
                     "resonance": 1e39, "attack": -1, "release": "nan", "senda": 1e39, "dist_on": 1, "dist_drive": 1e39},
           "drumEdits": [[36, 1e39, "nan", 1e30, -1e30, 1e39]]},
          {"name": "Plain", "values": {"volume": 0.8}}]})");
    const auto file = writeText (folder.file ("hostile.sorvelin"), text);

    for (int quiet : { 0, 1 })   // once with both layers, once with the damaged one muted
    {
        Project p;
        juce::String error;
        ASSERT_TRUE (p.load (file, error)) << error;
        ASSERT_EQ (p.engine.layerOrder().size(), 2u);
        p.engine.prepareEngine (48000.0, 512);

        EXPECT_EQ (p.engine.masterVolume.load(), 1.5f);
        EXPECT_EQ (getEffectParam (p.engine.masterEffects, "eq_low"), 0.0);
        EXPECT_EQ (getEffectParam (p.engine.masterEffects, "eq_mid"), 24.0);
        EXPECT_EQ (p.engine.sendLevels[0].load(), 1.0f);
        const auto& damaged = p.engine.layer (0);
        EXPECT_EQ (getLayerParam (damaged, "volume"), (double) 0.8f);
        EXPECT_EQ (getLayerParam (damaged, "semitones"), 48.0);
        EXPECT_EQ (getLayerParam (damaged, "finetune"), -100.0);
        EXPECT_EQ (getLayerParam (damaged, "cutoff"), 8000.0);
        EXPECT_EQ (damaged.drumEdits[36].pitch, 24.0f);
        EXPECT_EQ (damaged.drumEdits[36].decay, 1.0f);
        p.engine.layer (0).muted.store (quiet == 1);

        juce::AudioBuffer<float> out (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        double energy = 0.0;
        for (int block = 0; block < 40; ++block)
        {
            out.clear();
            p.engine.renderMix (out, 0, 512, midi, -1, nullptr, nullptr);
            midi.clear();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                {
                    const float x = out.getSample (c, i);
                    ASSERT_TRUE (std::isfinite (x)) << "block " << block;
                    ASSERT_LE (std::abs (x), 4.0f);
                    energy += (double) x * x;
                }
        }
        EXPECT_GT (energy, 1.0) << (quiet == 1 ? "the plain layer alone" : "both layers") << " can be heard";
    }
}

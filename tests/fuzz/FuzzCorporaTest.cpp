/*
 * Runs each fuzz target over its starting inputs as an ordinary parameterized test. For one target
 * name the test first writes fresh seeds into a folder in the build tree, then hands every file in
 * that folder, and in the source tree's folder of the same name, to the target. The project, voice
 * and MIDI seeds come from one small instrument, so they follow whatever the program's writers
 * produce now. What a target makes of its input is not compared with anything here: an input
 * passes when the target returns without crashing or reporting a failure of its own.
 */
#include "tests/fuzz/targets/FuzzTargets.h"
#include "engine/SoundEngine.h"
#include "engine/mix/Layer.h"
#include "files/LayerJson.h"
#include "files/ProjectFile.h"
#include "model/JsonText.h"
#include "model/LayerParamKeys.h"
#include "model/MidiExport.h"
#include "model/Song.h"
#include "model/Tuning.h"
#include "platform/MediaCodec.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>
#include <cmath>

// Every fuzz target over its seed corpus, as the libFuzzer programs of the SORVELIN_FUZZ
// build start from it: seeds made here by the program's own writers, and the small inputs
// that fuzzing found (tests/fuzz/corpus/<target>/), each of which once crashed or hung a
// reader. The seeds are left in the build folder (fuzz-corpus/<target>/) for fuzzing runs.

namespace
{
juce::File corpusFolder (const juce::String& target)
{
    const auto* binaryDir = std::getenv ("SORVELIN_TEST_BINARY_DIR");
    const auto base = binaryDir != nullptr ? juce::File (binaryDir) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto folder = base.getChildFile ("fuzz-corpus").getChildFile (target);
    // An existing folder keeps its contents, so files left by earlier runs are run again along
    // with the new seeds.
    folder.createDirectory();
    return folder;
}

void keep (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
}

void keepText (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    // Written as UTF-8 without a byte order mark, and each line break in the text becomes CR LF on
    // disk, also where the seed has a bare "\n".
    folder.getChildFile (name).replaceWithText (text, false, false, "\r\n");
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock b;
    // The result is not checked: a file that cannot be opened gives an empty block, which the test
    // would run as an input of length 0.
    file.loadFileAsData (b);
    return b;
}

struct Instrument
{
    // Must stay declared before the engine, which is constructed from it; members are built in
    // order of declaration.
    KeyFrequencyTable keys;
    SoundEngine engine { keys };
    Tuning tuning;
    Song song;

    Instrument()
    {
        auto& layer = engine.layer (engine.addLayer());
        setLayerParam (layer, "cutoff", 900.0);
        setLayerParam (layer, "source", 1.0);
        layer.drumEdits[38].pitch = 2.0f;
        auto sample = std::make_shared<SampleData>();
        sample->buffer.setSize (1, 200);
        // One cycle takes about 31 samples (2 pi / 0.2), so the 200 samples hold some six cycles
        // and the loop from 10 to 150 lies inside them.
        for (int i = 0; i < 200; ++i)
            sample->buffer.setSample (0, i, std::sin (i * 0.2f));
        sample->loopStart = 10;
        sample->loopEnd = 150;
        layer.sample.publish (sample);
        song.notes[0].push_back ({ 60, 0.0, 1.0, 0.8f, false });
        song.notes[0].push_back ({ 64, 1.0, 0.5, 0.5f, true });
    }
};

// The seeds of one target, written into its corpus folder.
void makeSeeds (const juce::String& target, const juce::File& folder)
{
    testsound::ScratchFolder scratch;
    // Both targets get the same seeds, since a project file is itself JSON text.
    if (target == "project" || target == "json")
    {
        Instrument i;
        const auto text = songFileToJson (i.engine, i.tuning, i.song);
        keepText (folder, "seed.sorvelin", text);

        // The same project with deep XML as its layer's instrument and as a bus plugin.
        auto root = juce::JSON::parse (text);
        // The object is shared by reference count, so setting the property through this pointer
        // changes the tree that root holds.
        root["layers"][0].getDynamicObject()->setProperty ("instrumentPlugin", hostile::deepPluginEntry());
        juce::Array<juce::var> buses;
        // Every bus gets a list of four entries; only the first entry of bus 0 holds the deep XML,
        // the others are void.
        for (int bus = 0; bus < SoundEngine::numBuses; ++bus)
            buses.add (juce::Array<juce::var> { bus == 0 ? hostile::deepPluginEntry() : juce::var(), {}, {}, {} });
        root.getDynamicObject()->setProperty ("busPlugins", buses);
        keepText (folder, "deep-xml-plugin.sorvelin", projectJsonText (root));
    }
    else if (target == "voice")
    {
        Instrument i;
        auto* root = new juce::DynamicObject();
        // Owns the object behind root from here on. The raw pointer stays good while this lives,
        // and later changes through it show up in the second seed.
        const juce::var voice (root);
        root->setProperty ("format", "sorvelin-voice");
        root->setProperty ("name", "Seed");
        root->setProperty ("category", "Keys");
        root->setProperty ("layer", writeLayerSound (i.engine.layer (i.engine.layerOrder().front())));
        keepText (folder, "seed.voice", projectJsonText (voice));

        // Its layer's first effect named by deep XML.
        root->getProperty ("layer").getDynamicObject()->setProperty ("pluginEffects",
                                                                    juce::Array<juce::var> { hostile::deepPluginEntry(), {}, {}, {} });
        keepText (folder, "deep-xml-plugin.voice", projectJsonText (voice));
    }
    else if (target == "midi")
    {
        Instrument i;
        std::array<MidiExportLayer, 16> layers {};
        layers[0].name = "Seed";
        const auto file = scratch.file ("seed.mid");
        // A failed export leaves no seed, so a partial file does not enter the corpus.
        if (exportMidiFile (i.song, file, layers, i.engine.layerOrder()))
            keep (folder, "seed.mid", bytesOf (file));
    }
    else if (target == "release-list")
    {
        // A latest-release answer in the release service's form, and one nested past any
        // reader's stack.
        auto* asset = new juce::DynamicObject();
        asset->setProperty ("name", "Sorvelin-Setup-0.2.0.run");
        asset->setProperty ("browser_download_url", "https://example.org/Sorvelin-Setup-0.2.0.run");
        asset->setProperty ("size", 123456);
        // "0f" 32 times gives 64 hex digits, the length of a SHA-256 digest.
        asset->setProperty ("digest", "sha256:" + juce::String::repeatedString ("0f", 32));
        auto* release = new juce::DynamicObject();
        release->setProperty ("tag_name", "v0.2.0");
        release->setProperty ("body", "Faster drums.\r\nA new reverb.");
        release->setProperty ("html_url", "https://example.org/releases/0.2.0");
        release->setProperty ("assets", juce::Array<juce::var> { juce::var (asset) });
        keepText (folder, "seed.json", juce::JSON::toString (juce::var (release)));
        // The brackets are never closed, so a reader that calls itself for each one would go 60000
        // calls deep before it met the end of the text.
        keepText (folder, "nested.json", juce::String::repeatedString ("[", 60000));
    }
    else if (target == "scala")
    {
        // The count of 5 matches the five pitches below it, which mix ratios, cents and a value
        // with text after it.
        keepText (folder, "seed.scl", "! seed.scl\nA seed scale\n 5\n!\n 9/8\n 5/4\n 701.955\n 1200.0 cents\n 2/1\n");
    }
    else if (target.startsWith ("sound-"))
    {
        // What follows the prefix picks the writer: "sound-aiff" gives "aiff", whose file is named
        // seed.aif.
        const auto kind = target.fromFirstOccurrenceOf ("sound-", false, false);
        const auto sound = testsound::sines ({ 220.0, 331.0 }, 8000.0, 1200);
        const auto file = scratch.file ("seed." + juce::String (kind == "aiff" ? "aif" : kind));
        bool made = false;
        if (kind == "wav" || kind == "aiff" || kind == "flac" || kind == "ogg")
            made = testsound::writeSound (file, sound, 8000.0, kind == "ogg" ? 16 : 24);
        else if (kind == "mp3")
        {
            std::vector<int16_t> samples;
            // Each pass adds a 220 Hz and then a 330 Hz value, so the two tones are interleaved:
            // 2400 passes make 4800 values, 0.05 seconds at 48000 Hz.
            for (int n = 0; n < 2400; ++n)
                for (double hz : { 220.0, 330.0 })
                    samples.push_back ((int16_t) (8000.0 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * n / 48000.0)));
            std::string error;
            made = encodeMp3 (file, samples, 48000, error);
        }
        else if (kind == "m4a" && testsound::ffmpegAvailable())
            made = testsound::runFfmpeg ({ "-f", "lavfi", "-i", "sine=frequency=440:duration=0.1", "-c:a", "aac",
                                           "file:" + file.getFullPathName() });
        // Still false when a writer failed or ffmpeg is absent for m4a; then no seed is kept.
        if (made)
            keep (folder, file.getFileName(), bytesOf (file));
    }
}

class FuzzCorpus : public ::testing::TestWithParam<const char*> {};
} // namespace

TEST_P (FuzzCorpus, EveryInputIsReadWithoutHarm)
{
    const juce::String name (GetParam());
    const auto* target = fuzz::findTarget (name);
    // Stops the test here, because the pointer is used below.
    ASSERT_NE (target, nullptr);

    const auto seeds = corpusFolder (name);
    // Has to come before the loop, which lists the folder's files.
    makeSeeds (name, seeds);
    const auto found = juce::File (SORVELIN_TEST_DATA_DIR).getSiblingFile ("fuzz").getChildFile ("corpus").getChildFile (name);

    int inputs = 0;
    for (const auto& folder : { seeds, found })
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        {
            const auto bytes = bytesOf (entry.getFile());
            // Adds the input's name to any failure reported while the target runs.
            SCOPED_TRACE (entry.getFile().getFileName());
            target->run (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++inputs;
        }
    // Without ffmpeg no m4a seed can be made, so an empty corpus is accepted for that target
    // alone.
    if (name != "sound-m4a" || testsound::ffmpegAvailable())
        EXPECT_GT (inputs, 0);
}

// A name listed here must also be known to findTarget. GoogleTest allows no dashes in parameter
// names, so "release-list" is shown as release_list.
INSTANTIATE_TEST_SUITE_P (Readers, FuzzCorpus,
                          ::testing::Values ("project", "voice", "midi", "scala", "json", "release-list", "sound-wav", "sound-aiff",
                                             "sound-flac", "sound-ogg", "sound-mp3", "sound-m4a"),
                          [] (const auto& info) { return juce::String (info.param).replaceCharacter ('-', '_').toStdString(); });

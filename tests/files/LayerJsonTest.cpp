/*
 * Checks that a layer's sound survives being written as JSON and read back, and that damaged or
 * foreign input is refused piece by piece. The tests build an engine through Rig, feed its layer 0
 * an object through readLayerSound or readLayerPlugins, and then look at the layer or at what
 * writeLayerSound makes of it. Several tests read more than once into the same layer, so what an
 * earlier read left there is part of the later check and their steps cannot be reordered freely.
 */
#include "engine/synth/DrumKit.h"
#include "engine/SoundEngine.h"
#include "engine/synth/WaveFrames.h"
#include "model/WaveShapes.h"
#include "files/LayerJson.h"
#include "model/LayerParamKeys.h"
#include "files/PluginSongState.h"
#include "files/ProjectFile.h"
#include "tests/support/TestPluginHost.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Members are built in this order and destroyed in reverse: the engine needs the key table, and
// the layer reference needs the engine.
struct Rig
{
    KeyFrequencyTable keys;
    SoundEngine engine { keys };
    Layer& layer = engine.layer (0);
};

// Whole objects are compared by their text, because two separately built objects are unequal as
// vars even when their properties match.
juce::String textOf (const juce::var& v) { return juce::JSON::toString (v); }

juce::var parse (const char* json) { return juce::JSON::parse (juce::String (json)); }

// The same seed gives the same frame again, so a test can rebuild the frame it expects instead of
// keeping it.
WaveFrame noiseFrame (int seed)
{
    juce::Random r (seed);
    WaveFrame f;
    for (auto& x : f)
        x = r.nextFloat() * 2.0f - 1.0f;
    f[7] = -0.0f;   // signs and tiny values must survive bit for bit
    f[8] = 1.0e-40f;
    return f;
}

// Compares bytes because == would take -0.0f and 0.0f for equal and so miss a lost sign.
bool sameBits (const WaveFrame& a, const WaveFrame& b) { return std::memcmp (a.data(), b.data(), sizeof (a)) == 0; }

// Zero bytes in ordinary Base64, which lacks the byte count and dot that start the framework's own
// text.
juce::String standardBase64 (size_t bytes)
{
    juce::MemoryBlock b (bytes, true);
    return juce::Base64::toBase64 (b.getData(), b.getSize());
}

// The returned var shares ownership of the object, so nothing has to delete it. Also used for
// nested objects such as a sample or a plugin entry.
juce::var layerWith (const char* key, const juce::var& value)
{
    auto* o = new juce::DynamicObject();
    o->setProperty (key, value);
    return juce::var (o);
}
} // namespace

// A hand-drawn layer with drum edits, a sliced sample and changed settings reads back bit for
// bit into another engine's layer and writes the same text again.
TEST (LayerJson, SoundPartRoundTripsBitForBit)
{
    Rig a, b;
    a.layer.name = "Glass";
    setLayerParam (a.layer, "cutoff", 1234.5);
    setLayerParam (a.layer, "source", 1);
    setLayerParam (a.layer, "comp_sidechain", 3);
    // The three frames go in end to end as one run of values; their seeds 0 to 2 are used again
    // below to rebuild what is expected.
    makeWaveFrames (a.layer.frames, [] {
        std::vector<float> s;
        for (int i = 0; i < 3; ++i) { auto f = noiseFrame (i); s.insert (s.end(), f.begin(), f.end()); }
        return s; }());
    a.layer.drumEdits[36] = { 2.0f, 0.5f, 1.0f, 1.0f, 0.25f };
    auto sample = std::make_shared<SampleData>();
    sample->buffer.setSize (1, 1000);
    for (int i = 0; i < 1000; ++i)
        sample->buffer.setSample (0, i, std::sin ((float) i * 0.01f) * 0.7f);
    sample->sampleRate = 44100;
    sample->rootHz = 220;
    sample->name = "vox";
    // Loop points are set although the sample has slices, so that their absence from the written
    // object shows that slices win.
    sample->loopStart = 10;
    sample->loopEnd = 900;
    sample->slices = { 0, 500 };
    a.layer.sample.publish (sample);

    const auto written = writeLayerSound (a.layer);
    const auto text = textOf (written);
    // The number before the dot is the byte count of a frame: 2048 floats of 4 bytes make 8192.
    EXPECT_TRUE (text.contains ("\"8192."));
    EXPECT_TRUE (written["sample"].hasProperty ("slices"));
    EXPECT_FALSE (written["sample"].hasProperty ("loopStart"));   // a sliced sample has no loop

    // Reading from the text rather than from the object in memory puts the printing and parsing of
    // numbers to the test too. No folder is needed, as the sample's data is in the object itself.
    readLayerSound (juce::JSON::parse (text), b.layer, {});
    EXPECT_EQ (b.layer.name, "Glass");
    EXPECT_EQ (getLayerParam (b.layer, "cutoff"), 1234.5);
    const auto frames = copyWaveFrames (b.layer.frames);
    ASSERT_EQ (frames.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (sameBits (frames[(size_t) i], noiseFrame (i)));
    EXPECT_EQ (b.layer.drumEdits[36].brightness, 0.25f);
    auto read = b.layer.sample.load();
    ASSERT_NE (read, nullptr);
    // 1000 samples of 4 bytes each.
    EXPECT_EQ (std::memcmp (read->buffer.getReadPointer (0), sample->buffer.getReadPointer (0), 4000), 0);
    EXPECT_EQ (read->slices, sample->slices);
    EXPECT_EQ (read->name, "vox");
    // Writing the second layer again also covers what is not looked at one by one, such as
    // "source" and "comp_sidechain".
    EXPECT_EQ (textOf (writeLayerSound (b.layer)), text);
}

// Two spellings are accepted, the framework's count and dot or plain Base64, and both must give
// exactly one frame: 8188 bytes, one float short, are refused.
TEST (LayerJson, FrameTexts)
{
    const auto frame = noiseFrame (9);
    const auto good = encodeWaveFrame (frame);
    // The two texts with a changed count keep the good data, so the count alone must get them
    // refused; 99999999999 does not even fit in 32 bits.
    const struct { juce::String text; bool accepted; } cases[] {
        { good, true },
        { standardBase64 (8192), true },
        { standardBase64 (8188), false },
        { good.dropLastCharacters (10), false },            // truncated
        { good + "AAAA", false },                           // longer than its count
        { "-8192." + good.fromFirstOccurrenceOf (".", false, false), false },
        { "99999999999." + good.fromFirstOccurrenceOf (".", false, false), false },
        { "8192.!!!!", false },
        { "", false },
    };
    for (const auto& c : cases)
    {
        WaveFrame f {};
        // Neither accepted text can produce 5: the noise stays between -1 and 1 and the other is
        // all zeros. A 5 left here therefore means that nothing was written.
        f[0] = 5.0f;
        EXPECT_EQ (decodeWaveFrame (c.text, f), c.accepted) << c.text.substring (0, 24);
        EXPECT_EQ (f[0] == 5.0f, ! c.accepted);   // refused texts leave the frame untouched
    }
}

// The frame text is the framework's memory-block text, and any such text the framework makes
// reads back.
TEST (LayerJson, MemoryBlockTextMatchesTheFramework)
{
    const auto frame = noiseFrame (4);
    juce::MemoryBlock bytes (frame.data(), sizeof (frame));
    EXPECT_TRUE (encodeWaveFrame (frame) == bytes.toBase64Encoding());

    juce::Random random (2);
    // Each character holds six bits, so the way the last byte ends repeats every three bytes.
    // Sizes 0 to 39 pass through each of these endings many times and include the empty block.
    for (size_t size = 0; size < 40; ++size)
    {
        juce::MemoryBlock b (size, false);
        for (size_t i = 0; i < size; ++i)
            b[i] = (char) random.nextInt (256);
        juce::MemoryBlock decoded;
        ASSERT_TRUE (decodeBase64Block (b.toBase64Encoding(), decoded)) << size;
        EXPECT_EQ (decoded, b);
    }
}

TEST (LayerJson, FramesWaveAndLimits)
{
    Rig r;
    const auto sawText = encodeWaveFrame (makeSawFrame());
    const auto sineText = encodeWaveFrame (makeSineFrame());

    // Unusable frames fall back to "wave"; any usable frame makes "wave" ignored.
    auto o = parse ("{}");
    // "1.A" announces one byte instead of 8192 and 7 is not text, so the list has entries but no
    // usable frame.
    o.getDynamicObject()->setProperty ("frames", juce::Array<juce::var> { juce::var ("1.A"), juce::var (7) });
    o.getDynamicObject()->setProperty ("wave", sawText);
    readLayerSound (o, r.layer, {});
    ASSERT_EQ (waveFrameCount (r.layer.frames), 1);
    EXPECT_TRUE (sameBits (copyWaveFrame (r.layer.frames, 0), makeSawFrame()));

    // The object still carries the saw as "wave"; getting the sine shows that the frames came
    // first.
    o.getDynamicObject()->setProperty ("frames", juce::Array<juce::var> { sineText });
    readLayerSound (o, r.layer, {});
    EXPECT_TRUE (sameBits (copyWaveFrame (r.layer.frames, 0), makeSineFrame()));

    // Frames beyond the 32nd are left out, while the list as a whole is still accepted.
    juce::Array<juce::var> forty;
    for (int i = 0; i < 40; ++i)
        forty.add (sineText);
    readLayerSound (layerWith ("frames", forty), r.layer, {});
    EXPECT_EQ (waveFrameCount (r.layer.frames), 32);

    // Nothing usable at all keeps the frames the layer had.
    readLayerSound (layerWith ("frames", "not an array"), r.layer, {});
    // Still the 32 frames of the read before, so this check depends on that step.
    EXPECT_EQ (waveFrameCount (r.layer.frames), 32);
}

TEST (LayerJson, DrumEdits)
{
    Rig r;
    // A new layer's edits are all neutral, and then the property is left out altogether.
    EXPECT_FALSE (writeLayerSound (r.layer).hasProperty ("drumEdits"));

    r.layer.drumEdits[40].decay = 3.0f;
    // An entry is a key followed by five values, pitch first and brightness last. Only the last
    // entry counts: key 200 is beyond the MIDI keys 0 to 127, the second is too short and 5 is no
    // list. Key 40 is not named, so its decay of 3 must go back to 1.
    readLayerSound (parse ("{\"drumEdits\": [[200, 1, 1, 1, 1, 1], [60, 1, 1], 5, [38, -3, 2, 0.5, 0.25, 1]]}"),
                    r.layer, {});
    EXPECT_EQ (r.layer.drumEdits[40].decay, 1.0f);   // every edit neutral first
    EXPECT_EQ (r.layer.drumEdits[60].decay, 1.0f);
    EXPECT_EQ (r.layer.drumEdits[38].pitch, -3.0f);
    EXPECT_EQ (r.layer.drumEdits[38].brightness, 1.0f);
    // Only edits that differ from neutral are written, so the single entry also proves that keys
    // 200 and 60 left nothing behind.
    const auto edits = writeLayerSound (r.layer)["drumEdits"];
    ASSERT_EQ (edits.size(), 1);
    EXPECT_EQ ((int) edits[0][0], 38);
}

TEST (LayerJson, SampleObjects)
{
    Rig r;
    const auto bytes = [] (size_t n) { juce::MemoryBlock b (n, true); return b.toBase64Encoding(); };
    // No case's data would come to 100 samples, so that length identifies the sample that was
    // there before.
    const auto keep = std::make_shared<SampleData>();
    keep->buffer.setSize (1, 100);

    struct Case { juce::var sample; int framesAfter; };   // -1 no sample, 100 the one kept
    // An object that cannot be used keeps the old sample, while a value that is no object removes
    // it. Data is counted in whole 4-byte floats: 12 bytes make 3, which is too few, and 18 bytes
    // make 4 with the 2 left over ignored.
    const Case cases[] {
        { layerWith ("data", bytes (12)), 100 },
        { layerWith ("data", bytes (18)), 4 },
        { layerWith ("data", bytes (4000).dropLastCharacters (3)), 100 },
        { layerWith ("file", "no such file.wav"), 100 },
        { layerWith ("name", "nothing to play"), 100 },
        { juce::var ("not an object"), -1 },
        { juce::var(), -1 },
    };
    for (const auto& c : cases)
    {
        // Published again for each case, since the one before may have replaced or removed it.
        r.layer.sample.publish (keep);
        readLayerSound (layerWith ("sample", c.sample), r.layer, juce::File::getCurrentWorkingDirectory());
        auto s = r.layer.sample.load();
        EXPECT_EQ (s == nullptr ? -1 : s->buffer.getNumSamples(), c.framesAfter) << textOf (c.sample);
    }

    // Slices outside the sample are dropped; loop points are read as they stand.
    auto o = layerWith ("data", bytes (400));
    // 400 bytes make 100 samples, so valid slices run from 0 to 99. 1.0e12 would not even fit in
    // the int32_t that holds a slice.
    o.getDynamicObject()->setProperty ("slices", juce::Array<juce::var> { -1, 0, 50, 99, 100, 1.0e12 });
    o.getDynamicObject()->setProperty ("loopStart", -5);
    o.getDynamicObject()->setProperty ("sampleRate", 22050);
    readLayerSound (layerWith ("sample", o), r.layer, {});
    auto s = r.layer.sample.load();
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->slices, (std::vector<int32_t> { 0, 50, 99 }));
    // A loop start may thus be negative after reading; unlike slices, it is not held to the
    // sample's length.
    EXPECT_EQ (s->loopStart, -5);
    EXPECT_EQ (s->sampleRate, 22050.0);
}

// A sound file named by a sample takes at most 30 seconds, the channels averaged.
TEST (LayerJson, SampleFromAFile)
{
    testsound::ScratchFolder folder;
    const double rate = 8000;
    // 40 seconds, longer than what is kept: 30 seconds at 8000 samples a second are the 240000
    // checked below.
    auto channels = testsound::sines ({ 100.0, 300.0 }, rate, (int) rate * 40);
    ASSERT_TRUE (testsound::writeSound (folder.file ("long.wav"), channels, rate));

    Rig r;
    readLayerSound (parse ("{\"sample\": {\"file\": \"long.wav\", \"rootHz\": 110, \"loopStart\": 64, \"loopEnd\": 4000}}"),
                    r.layer, folder.get());
    auto s = r.layer.sample.load();
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->buffer.getNumSamples(), 240000);
    EXPECT_EQ (s->rootHz, 110.0);
    // Without a "name" in the object, the file's name less its extension is used.
    EXPECT_EQ (s->name, "long");
    EXPECT_EQ (s->loopEnd, 4000);
    // 239999 is the last sample kept, so the averaging is checked right up to the cut.
    for (int i : { 1, 777, 239999 })
        EXPECT_NEAR (s->buffer.getSample (0, i), 0.5f * (channels[0][(size_t) i] + channels[1][(size_t) i]), 1.0e-5f);
}

// Plugins that are not among the known ones are never opened: their slots stay empty, and
// their entries are written back word for word.
TEST (LayerJson, PluginEntriesAreKeptAndWrittenBack)
{
    // Stands before the rig so that it is destroyed after it, when the rig's plugin slots are
    // already gone.
    testplugins::ScopedHost host (false);
    Rig r;
    juce::PluginDescription d;
    d.name = "Far Synth";
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/somewhere/Far Synth.vst3";
    d.isInstrument = true;
    const auto xml = d.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    auto entry = layerWith ("plugin", xml);
    entry.getDynamicObject()->setProperty ("state", "3.AAAA");

    auto o = parse ("{}");
    o.getDynamicObject()->setProperty ("instrumentPlugin", entry);
    // The list goes by position: the void entries hold their places, so this entry belongs to
    // effect slot 1.
    o.getDynamicObject()->setProperty ("pluginEffects", juce::Array<juce::var> { juce::var(), entry, juce::var(), juce::var() });

    juce::StringArray problems;
    readLayerPlugins (o, r.layer, &problems);
    // isEmpty tells that no plugin is loaded, not that nothing is kept: the entries of these slots
    // are still written out below.
    for (const auto* slot : { &r.layer.instrument, &r.layer.effectSlots[0], &r.layer.effectSlots[1], &r.layer.effectSlots[2] })
        EXPECT_TRUE (slot->isEmpty());
    const juce::String notKnown = "Far Synth: it is not among the plugins found on this computer";
    // One message for each slot that wanted the plugin, instrument and effect, without merging
    // equal ones; void entries add none.
    EXPECT_EQ (problems, juce::StringArray (notKnown, notKnown));

    const auto written = writeLayerSound (r.layer);
    EXPECT_EQ (textOf (written["instrumentPlugin"]), textOf (entry));
    EXPECT_EQ (textOf (written["pluginEffects"]), textOf (juce::Array<juce::var> { juce::var(), entry, juce::var(), juce::var() }));

    // An entry that names no plugin empties its slot; an object without plugins empties all.
    problems.clear();
    // This entry has a state but no "plugin", and the object has no "pluginEffects", so the effect
    // entry kept from the first read must go as well.
    readLayerPlugins (layerWith ("instrumentPlugin", layerWith ("state", "1.A")), r.layer, &problems);
    EXPECT_TRUE (r.layer.instrument.isEmpty());
    EXPECT_TRUE (r.layer.effectSlots[1].isEmpty());
    EXPECT_EQ (problems, juce::StringArray ({ "the song does not say which plugin" }));
    EXPECT_FALSE (writeLayerSound (r.layer).hasProperty ("pluginEffects"));
}

// A received layer object names its sample's file: only a sound inside the folder it was read
// from is loaded (and embedded at the next save); any other path leaves the layer without it,
// at once, a FIFO included.
TEST (LayerJson, SampleFilesOnlyFromTheFolderOfTheFile)
{
    testsound::ScratchFolder scratch;
    const auto project = scratch.file ("project");
    project.createDirectory();
    const auto sound = testsound::sines ({ 220.0 }, 8000.0, 800);
    ASSERT_TRUE (testsound::writeSound (project.getChildFile ("inside.wav"), sound, 8000.0, 16));
    ASSERT_TRUE (testsound::writeSound (scratch.file ("outside.wav"), sound, 8000.0, 16));
    // The link's own path lies inside the folder, so comparing path texts is not enough to refuse
    // it; what it points to has to be looked at.
    ASSERT_EQ (::symlink (scratch.file ("outside.wav").getFullPathName().toRawUTF8(),
                          project.getChildFile ("link.wav").getFullPathName().toRawUTF8()), 0);
    // An ordinary open of a FIFO for reading waits until something opens it for writing, which
    // nothing does here.
    ASSERT_EQ (::mkfifo (project.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);

    struct Case { juce::String file; bool loads; };
    const Case cases[] = { { "inside.wav", true }, { scratch.file ("outside.wav").getFullPathName(), false },
                           { "../outside.wav", false }, { "link.wav", false }, { "pipe.wav", false } };
    for (const auto& c : cases)
    {
        // A new layer for each case, so a sample loaded by one cannot pass for the result of the
        // next.
        Rig r;
        auto* sample = new juce::DynamicObject();
        sample->setProperty ("file", c.file);
        auto* object = new juce::DynamicObject();
        object->setProperty ("sample", juce::var (sample));
        const auto start = std::chrono::steady_clock::now();
        readLayerSound (juce::var (object), r.layer, project);
        // A read that waited for ever would never get here; the limit catches waits that do end.
        EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), 1.0) << c.file;
        EXPECT_EQ (r.layer.sample.load() != nullptr, c.loads) << c.file;
    }
}

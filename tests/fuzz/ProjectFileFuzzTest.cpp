#include "engine/SoundEngine.h"
#include "engine/synth/WaveFrames.h"
#include "model/WaveShapes.h"
#include "model/EffectParamKeys.h"
#include "model/JsonText.h"
#include "model/LayerParamKeys.h"
#include "files/ProjectFile.h"
#include "tests/support/ProjectRig.h"
#include "model/ScaleText.h"
#include "model/Song.h"
#include "model/Tuning.h"
#include "tests/support/TestSoundFiles.h"
#include "tests/fuzz/FuzzMutation.h"
#include <gtest/gtest.h>
#include <regex>
#include <chrono>
#include <cmath>
#include <cstring>

// Damaged project files: the JSON reader and loadSongFile with the layer, song and tuning
// readers behind it either open them or refuse them with their phrase, quickly, and a refused
// file leaves the engine, the tuning and the song exactly as they were.

namespace
{
struct Project : ProjectRig
{
    Project() { engine.prepareEngine (48000.0, 256); }
};

// A small project that uses every part of the format: two layers (wave frames, a sample with
// a loop and slices, drum edits), notes, patterns and their blocks, automation, tempo changes,
// MIDI links, group names and an unusual tuning with key offsets.
std::string goodProjectText()
{
    Project p;
    auto& e = p.engine;
    const int wave = e.addLayer();
    const int sampled = e.addLayer();

    const auto saw = makeSawFrame();
    makeWaveFrames (e.layer (wave).frames, std::vector<float> (saw.begin(), saw.end()));
    e.layer (wave).name = "Lead \"quoted\" \\ name";
    setLayerParam (e.layer (wave), "cutoff", 1234.5);
    setLayerParam (e.layer (wave), "comp_sidechain", 2);
    e.layer (wave).drumEdits[36].pitch = 3.0f;

    auto sample = std::make_shared<SampleData>();
    sample->buffer.setSize (1, 64);
    for (int i = 0; i < 64; ++i)
        sample->buffer.setSample (0, i, std::sin ((float) i * 0.3f));
    sample->sampleRate = 44100.0;
    sample->rootHz = 261.63;
    sample->loopStart = 8;
    sample->loopEnd = 40;
    sample->slices = { 0, 16, 32 };
    e.layer (sampled).sample.publish (sample);
    setLayerParam (e.layer (sampled), "source", 1);

    e.groupNames[1] = "Drums";
    setEffectParam (e.masterEffects, "reverb_on", 1);

    auto& s = p.song;
    s.bpm = 97.5;
    s.tempos = { { 8.0, 140.0 } };
    s.patterns.push_back ({ 1, "Riff", 4.0, { { 64, 0.0, 0.5, 0.9f, false } } });
    s.notes[(size_t) wave] = { { 60, 0.0, 1.0, 0.8f, false }, { 62, 1.5, 0.25, 0.5f, true } };
    s.notes[(size_t) sampled] = { { 48, 0.5, 2.0, 1.0f, false } };
    s.blocks[(size_t) wave] = { { 1, 4.0 }, { 1, 8.0, 1.0, 2.0 } };
    s.lanes[(size_t) wave] = { { "cutoff", { { 0.0, 300.0f }, { 4.0, 900.0f } } } };
    s.midiLinks = { { 7, wave, "volume", false }, { 11, -3, "reverb_mix", true } };

    p.tuning.scale = "! odd\n100.0 one\n5/4\n3\n2/1";
    parseScaleText (p.tuning);
    p.tuning.keyOffsets[60] = 12.5;
    p.tuning.baseKey = 62;

    // One send and one group stand for all (they are read alike), and the default layer goes,
    // so that more cases fit in the time.
    auto root = juce::JSON::parse (p.text());
    for (const char* key : { "sends", "groups", "layers" })
        root.getProperty (key, {}).getArray()->removeRange (0, std::strcmp (key, "layers") == 0 ? 1 : 3);
    return projectJsonUtf8 (root);
}

bool isRefusalPhrase (const juce::String& error)
{
    return error == "not an instrument file" || error == "made by a newer version" || error == "no layers in the file";
}

// Nesting depth of brackets outside strings, to keep the framework's own recursive reader
// away from text it could not read without running out of stack.
int bracketDepth (const std::string& s)
{
    int depth = 0, most = 0;
    bool inString = false;
    for (size_t i = 0; i < s.size(); ++i)
    {
        const char c = s[i];
        if (inString) { if (c == '\\') ++i; else if (c == '"') inString = false; }
        else if (c == '"' || c == '\'') inString = true;
        else if (c == '[' || c == '{') most = std::max (most, ++depth);
        else if (c == ']' || c == '}') --depth;
    }
    return most;
}

// A value that tends to break readers of a well-formed file: another type, a number beyond
// every range, a huge or deeply nested container.
juce::var hostileValue (juce::Random& random)
{
    switch (random.nextInt (14))
    {
        case 0: return juce::var (1.0e308);
        case 1: return juce::var (-1.0e308);
        case 2: return juce::var (std::numeric_limits<double>::infinity());
        case 3: return juce::var ((juce::int64) std::numeric_limits<juce::int64>::min());
        case 4: return juce::var (std::numeric_limits<int>::max());
        case 5: return juce::var (-1);
        case 6: return juce::var ("x");
        case 7: return juce::var (juce::String());
        case 8: return juce::var (true);
        case 9: return juce::var();
        case 10: return juce::var (new juce::DynamicObject());
        case 11:
        {
            juce::Array<juce::var> many;
            for (int i = 0; i < 200; ++i)
                many.add (juce::Array<juce::var> { 1.0e9, -1.0e9, 1.0e9, 1.0e9, 1.0e9, 1.0e9 });
            return many;
        }
        case 12: return juce::Array<juce::var> { juce::var(), "x", juce::Array<juce::var>() };
        default: return juce::var (random.nextDouble() * 2.0e6 - 1.0e6);
    }
}

// Replaces about one value in `oneIn` (keys and elements alike) throughout the tree.
void replaceValues (juce::var& v, juce::Random& random, int oneIn)
{
    if (auto* object = v.getDynamicObject())
    {
        auto& properties = object->getProperties();
        for (int i = 0; i < properties.size(); ++i)
        {
            if (properties.getName (i).toString() == "format")
                continue;
            auto& value = *properties.getVarPointerAt (i);
            if (random.nextInt (oneIn) == 0)
                value = hostileValue (random);
            else
                replaceValues (value, random, oneIn);
        }
    }
    else if (auto* array = v.getArray())
    {
        for (auto& element : *array)
        {
            if (random.nextInt (oneIn) == 0)
                element = hostileValue (random);
            else
                replaceValues (element, random, oneIn);
        }
    }
}

// Renders two blocks with notes held on every layer in turn, so a file that opened is also
// one that plays.
void playBriefly (SoundEngine& engine)
{
    juce::MidiBuffer live;
    live.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 0);
    live.addEvent (juce::MidiMessage::noteOn (1, 36, 0.9f), 0);
    juce::AudioBuffer<float> out (2, 256);
    for (auto slot : engine.layerOrder())
        for (int block = 0; block < 2; ++block)
        {
            out.clear();
            engine.renderMix (out, 0, 256, block == 0 ? live : juce::MidiBuffer(), slot, nullptr, nullptr);
        }
}
} // namespace

// The fast reader gives the framework's value for damaged text too (it only ever hands over
// to the framework or refuses nesting deeper than any file of the program), and never hangs.
TEST (ProjectFileFuzz, JsonReaderAgreesWithTheFrameworkOnDamagedText)
{
    const auto good = goodProjectText();
    int disagreements = 0;

    const int done = fuzz::runCases ("ProjectFileFuzz.JsonReader", 3000, 0.8, [&] (int n)
    {
        fuzz::Mutator mutator (1000 + n);
        const auto text = mutator.mutate (good, true);
        const auto fast = parseJsonUtf8 (text.data(), text.size());

        // The framework is only compared on valid UTF-8: other bytes the reader takes as Latin-1
        // before the framework sees them. Nor on numbers of 20 digits or more or exponents of
        // more than 3, on which the framework's reader overflows and the program's own reader
        // gives the nearest double.
        static const std::regex overflowing ("[0-9]{19}|[eE][-+]?[0-9]{4}|-\\s*[^0-9\\s][0-9]{15}");
        if (bracketDepth (text) > 400 || ! juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size())
            || std::regex_search (text, overflowing))
            return;
        const auto framework = juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size()));
        if (juce::JSON::toString (fast, true) != juce::JSON::toString (framework, true) && ++disagreements <= 3)
            ADD_FAILURE() << "case " << n << ": the fast reader differs from the framework's";
    });

    EXPECT_GT (done, 30);
    EXPECT_EQ (disagreements, 0);
}

// Cases 361, 584 and 941 of the run above: numbers below the normal range of a double, which
// the fast reader kept as they were and the framework's reader rounds (the smallest to 0).
TEST (ProjectFileFuzz, NumbersBelowTheNormalRangeReadAsTheFrameworkReadsThem)
{
    for (const char* text : { "{\"a\": 9.99988867182683e-321}", "[4.940656458412465e-324]", "{\"a\": -2.5e-310}",
                              "[1e-320, 2.2250738585072014e-308]" })
        EXPECT_EQ (juce::JSON::toString (parseJsonUtf8 (text, std::strlen (text)), true),
                   juce::JSON::toString (juce::JSON::parse (text), true)) << text;
}

// Text that is not UTF-8: the framework's reader turned such bytes into control characters
// ("\xc3" into U+0003), and building its strings from them is what read past a MIDI track
// name. Such bytes are now read one character per byte, as Latin-1 names of older files are.
TEST (ProjectFileFuzz, TextThatIsNotUtf8IsReadAsLatin1)
{
    const std::pair<const char*, const char*> cases[] = {
        { "{\"name\": \"Caf\xe9\", \"n\": 1}", "{\"name\": \"Caf\xc3\xa9\", \"n\": 1}" },
        { "[\"\xc3\"]", "[\"\xc3\x83\"]" },
        { "{\"a\": \"\xf0\x9f\"}", "{\"a\": \"\xc3\xb0\xc2\x9f\"}" },
    };
    testsound::ScratchFolder folder;
    for (auto [damaged, asLatin1] : cases)
    {
        const auto expected = juce::JSON::toString (juce::JSON::parse (juce::String::fromUTF8 (asLatin1)), true);
        EXPECT_EQ (juce::JSON::toString (parseJsonUtf8 (damaged, std::strlen (damaged)), true), expected) << asLatin1;
        const auto file = fuzz::writeBytes (folder.file ("latin1.json"), damaged);
        EXPECT_EQ (juce::JSON::toString (readJsonFile (file, (size_t) 1 << 20), true), expected) << asLatin1;
    }
}

// Every damaged project opens or is refused with one of the three phrases; a refused one
// changes nothing, one that opened also plays, and none takes long.
TEST (ProjectFileFuzz, DamagedProjectsOpenOrAreRefusedWithoutChangingAnything)
{
    const auto good = goodProjectText();
    testsound::ScratchFolder folder;
    const auto file = folder.file ("fuzz.sorvelin");

    Project p;
    {
        juce::String error;
        ASSERT_TRUE (loadSongFile (fuzz::writeBytes (file, good), p.engine, p.tuning, p.song, error));
    }
    auto before = p.text();
    int opened = 0, refused = 0;

    const int done = fuzz::runCases ("ProjectFileFuzz.Load", 3000, 2.0, [&] (int n)
    {
        fuzz::Mutator mutator (50000 + n);
        fuzz::writeBytes (file, mutator.mutate (good, true));

        juce::String error = "untouched";
        const auto start = std::chrono::steady_clock::now();
        const bool ok = loadSongFile (file, p.engine, p.tuning, p.song, error);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        EXPECT_LT (spent.count(), 1.0) << "case " << n;

        if (ok)
        {
            ++opened;
            EXPECT_EQ (error, "untouched") << "case " << n;
            EXPECT_FALSE (p.engine.layerOrder().empty()) << "case " << n;
            EXPECT_TRUE (p.tuning.degrees.size() >= 1 && std::isfinite (p.tuning.period) && p.tuning.period > 0.0)
                << "case " << n;
            playBriefly (p.engine);
            before = p.text();
        }
        else
        {
            ++refused;
            EXPECT_TRUE (isRefusalPhrase (error)) << "case " << n << ": " << error;
            if (n % 8 == 0)   // the comparison costs more than the load; every eighth serves
                EXPECT_EQ (p.text(), before) << "case " << n << " changed the project it refused";
        }
    });

    EXPECT_GT (done, 50);
    EXPECT_GT (opened, 0);
    EXPECT_GT (refused, 0);
}

// Well-formed files whose values are of the wrong type or far out of range open (or are
// refused by their version or layers) and play.
TEST (ProjectFileFuzz, HostileValuesInWellFormedFilesOpenAndPlay)
{
    const auto good = juce::JSON::parse (juce::String (goodProjectText()));
    testsound::ScratchFolder folder;
    const auto file = folder.file ("values.sorvelin");
    Project p;
    int opened = 0;

    const int done = fuzz::runCases ("ProjectFileFuzz.Values", 1000, 1.5, [&] (int n)
    {
        juce::Random random (90000 + n);
        auto root = good.clone();
        replaceValues (root, random, 2 + random.nextInt (40));
        fuzz::writeBytes (file, projectJsonUtf8 (root));

        juce::String error;
        const auto start = std::chrono::steady_clock::now();
        if (loadSongFile (file, p.engine, p.tuning, p.song, error))
        {
            ++opened;
            playBriefly (p.engine);
        }
        else
        {
            EXPECT_TRUE (isRefusalPhrase (error)) << "case " << n << ": " << error;
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        EXPECT_LT (spent.count(), 1.0) << "case " << n;
    });

    EXPECT_GT (done, 10);
    EXPECT_GT (opened, done / 4);
}

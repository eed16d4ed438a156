/*
 * Writes small JSON voice files into temporary folders, reads them back through the voice library
 * functions and checks what the list holds, how it is ordered and what applying a voice does to an
 * engine layer. Reading appends LibraryVoice entries to a list that the caller sorts, searches or
 * applies. Saving goes the other way, from a layer to a file below the user's library folder, and
 * is checked by parsing that file again. Tests that touch the user's library first create a
 * ScopedHome, which has to live until the test ends. Some tests read the library folder of the
 * source tree itself, so they depend on the voices kept there.
 */
#include "engine/SoundEngine.h"
#include "engine/synth/WaveFrames.h"
#include "model/LayerParamKeys.h"
#include "files/VoiceLibrary.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSoundFiles.h"
#include "tests/support/ScopedHome.h"
#include "files/LayerJson.h"
#include <map>
#include <unistd.h>
#include <gtest/gtest.h>

namespace
{
// Makes the parent folder first, so a test can name a nested path such as "Keys/Old/Pad 2.voice"
// without preparing it. The results of both calls are dropped: a failed write shows up later as a
// voice absent from the list.
void writeVoice (const juce::File& file, const juce::String& json)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (json);
}

// Joins category and name in list order, so a single comparison checks the contents and the
// sorting together.
std::vector<juce::String> namesOf (const std::vector<LibraryVoice>& list)
{
    std::vector<juce::String> names;
    for (auto& v : list)
        names.push_back (v.category + "/" + v.name);
    return names;
}
} // namespace

TEST (VoiceLibrary, ReadsVoiceFilesInLibraryOrder)
{
    testsound::ScratchFolder folder;
    const auto root = folder.get();
    const juce::String layer = "\"layer\": {\"values\": {\"source\": 1}}";
    // The file names neither category nor name, so both come from its path: folder "Keys" and file
    // name "Pad 10".
    writeVoice (root.getChildFile ("Keys/Pad 10.voice"), "{\"format\": \"sorvelin-voice\", " + layer + "}");
    // Only the nearest folder gives the category, so this voice is expected under "Old" and not
    // under "Keys".
    writeVoice (root.getChildFile ("Keys/Old/Pad 2.voice"), "{\"format\": \"sorvelin-voice\", \"gm\": 33, " + layer + "}");
    writeVoice (root.getChildFile ("loose.voice"), "{\"format\": \"sorvelin-voice\", \"name\": \"Loose\", \"credit\": \"me\", " + layer + "}");
    // Names in the JSON win over the path: this one is listed as "keys/Pad 9", with the small k of
    // its own text.
    writeVoice (root.getChildFile ("Keys/named.voice"), "{\"format\": \"sorvelin-voice\", \"name\": \"Pad 9\", \"category\": \"keys\", " + layer + "}");
    // The next three are left out of the list: the format must match in letter case, a layer must
    // be present, and the JSON must parse.
    writeVoice (root.getChildFile ("Keys/other format.voice"), "{\"format\": \"Sorvelin-voice\", " + layer + "}");
    writeVoice (root.getChildFile ("Keys/no layer.voice"), "{\"format\": \"sorvelin-voice\"}");
    writeVoice (root.getChildFile ("Keys/broken.voice"), "{\"format\": ");
    // Special files named as voices are passed over without being read: a FIFO would hold
    // the start for good, /dev/zero and a file of 1 GB (no voice is near that) would fill
    // the memory.
    ASSERT_TRUE (hostile::makeFifo (root.getChildFile ("Keys/fifo.voice")));
    ASSERT_TRUE (hostile::linkToZeros (root.getChildFile ("Keys/Old/zeros.voice")));
    ASSERT_TRUE (hostile::makeSparse (root.getChildFile ("huge.voice"), (juce::int64) 1 << 30));

    std::vector<LibraryVoice> list;
    readVoiceFile (root, true, list);
    // Sorting here keeps the expected result independent of the order in which the folder tree was
    // walked.
    std::stable_sort (list.begin(), list.end(), voiceSortsBefore);
    // Four of the ten files remain. "keys/Pad 9" precedes "Keys/Pad 10" because case is ignored
    // and 9 is less than 10; a voice lying directly in the root gets the category "Other".
    EXPECT_EQ (namesOf (list), (std::vector<juce::String> { "keys/Pad 9", "Keys/Pad 10", "Old/Pad 2", "Other/Loose" }));
    EXPECT_EQ (list[2].gm, 33);
    // -1 marks a voice that names no program. It cannot be 0, since 0 is a valid program number.
    EXPECT_EQ (list[0].gm, -1);
    // The kind is taken from "source" in the layer's values, which is 1 in the shared layer text.
    EXPECT_EQ (list[0].kind, 1);
    EXPECT_EQ (list[3].credit, "me");
    EXPECT_TRUE (list[3].builtIn);

    // A missing path adds nothing, and the four earlier entries stay: reading appends to the list
    // and does not clear it.
    readVoiceFile (root.getChildFile ("missing"), false, list);
    EXPECT_EQ (list.size(), 4u);
}

// The layer is first given an attack, a release and two wave frames, while the voice states a
// release only. Whatever the voice leaves out must return to its default and not keep the layer's
// earlier value.
TEST (VoiceLibrary, ApplyingAVoiceStartsFromANewLayer)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    auto& layer = engine.layer (0);
    setLayerParam (layer, "attack", 2.0);
    setLayerParam (layer, "release", 3.0);
    // Twice the frame size makes exactly two frames, so the count of 1 after applying shows that
    // they were replaced.
    std::vector<float> two ((size_t) (2 * waveFrameSize), 0.25f);
    makeWaveFrames (layer.frames, two);

    LibraryVoice voice;
    voice.name = "Soft";
    voice.layer = juce::JSON::parse ("{\"name\": \"ignored\", \"values\": {\"release\": 1.5}}");
    voice.applyToLayer (layer);

    // The name comes from the voice itself; the "name" inside its layer JSON is passed over.
    EXPECT_EQ (layer.name, "Soft");
    // Compared with the float constant, because 0.005 has no exact binary form and the double
    // 0.005 is a different number. 1.5 is exact in both types, so the next check needs no such
    // care.
    EXPECT_EQ (getLayerParam (layer, "attack"), 0.005f);
    EXPECT_EQ (getLayerParam (layer, "release"), 1.5);
    EXPECT_EQ (waveFrameCount (layer.frames), 1);
    EXPECT_EQ (layer.sample.load(), nullptr);
}

namespace
{
// Fills in just the two fields the order of these cases depends on; both sides share the same
// default for the rest.
LibraryVoice named (const juce::String& category, const juce::String& name)
{
    LibraryVoice v;
    v.category = category;
    v.name = name;
    return v;
}

// Expects at least one JSON member in extra, without a leading comma. An empty text would leave a
// comma dangling before the brace.
juce::String voiceJson (const juce::String& extra)
{
    return "{\"format\": \"sorvelin-voice\", " + extra + "}";
}
} // namespace

TEST (VoiceLibrary, SortsByCategoryThenNameInNaturalOrder)
{
    // The flag before is true only if A sorts strictly ahead of B. Equal voices must give false in
    // both directions, as std::stable_sort requires of its comparison.
    struct Case { const char* categoryA; const char* nameA; const char* categoryB; const char* nameB; bool before; };
    const Case cases[] = {
        { "Keys", "Pad 2", "Keys", "Pad 10", true },      // digits by their value
        { "Keys", "Pad 10", "Keys", "Pad 9", false },
        { "keys", "pad", "Keys", "Pad", false },           // letter case is ignored: equal
        { "Keys", "Pad", "keys", "pad", false },
        { "Keys", "Pad  1", "Keys", "Pad 2", true },       // a run of spaces is one separator
        { "Keys", "Pad 1", "Keys", "PadA", true },         // whitespace before any other character
        { "Keys", "Pad 01", "Keys", "Pad 1", true },       // a leading zero compares digit by digit
        { "Bass", "Zed", "Keys", "Alpha", true },          // the category decides first
        { "Strings 2", "A", "Strings 10", "A", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (voiceSortsBefore (named (c.categoryA, c.nameA), named (c.categoryB, c.nameB)), c.before)
            << c.categoryA << "/" << c.nameA << " before " << c.categoryB << "/" << c.nameB;

    // Letter case makes two categories of the list, though the order takes them as one.
    const auto categories = libraryCategories ({ named ("Keys", "a"), named ("keys", "b"), named ("Keys", "c"), named ("Bass", "d") });
    // Four voices give three categories: the second "Keys" is merged, "keys" is not.
    EXPECT_EQ (categories.size(), 3);
    EXPECT_EQ (categories[0], "Bass");
    // Only the presence of these two is checked, since they compare as equal and their order among
    // themselves is not part of the rule. The false argument makes the search respect letter case.
    EXPECT_TRUE (categories.contains ("keys", false) && categories.contains ("Keys", false));
}

TEST (VoiceLibrary, BuiltInVoicesComeBeforeTheUsersWhateverTheirCategory)
{
    ScopedHome home;
    // "AAA" would lead the list if categories were compared first, so this voice shows that being
    // built in counts before the category.
    writeVoice (userLibraryFolder().getChildFile ("AAA/First.voice"), voiceJson ("\"layer\": {}"));
    writeVoice (userLibraryFolder().getChildFile ("My voices/Warm.voice"), voiceJson ("\"gm\": 0, \"layer\": {}"));

    const auto library = loadVoiceLibrary();
    ASSERT_GE (library.size(), 2u);
    const auto firstUser = std::find_if (library.begin(), library.end(), [] (auto& v) { return ! v.builtIn; });
    ASSERT_NE (firstUser, library.end());
    EXPECT_TRUE (std::all_of (library.begin(), firstUser, [] (auto& v) { return v.builtIn; }));
    EXPECT_EQ (firstUser->name, "First");
    EXPECT_EQ ((firstUser + 1)->name, "Warm");
    // The run from the first user voice to the end holds just the two written above, so no
    // built-in voice comes after a user's.
    EXPECT_EQ ((size_t) std::distance (firstUser, library.end()), 2u);
}

TEST (VoiceLibrary, BuiltInLibraryIsFoundUpwardsFromTheBuildFolder)
{
    // Two steps up from the test data folder is the root of the source tree, where the library
    // folder lies.
    const auto repository = juce::File (SORVELIN_TEST_DATA_DIR).getParentDirectory().getParentDirectory();
    EXPECT_EQ (libraryFolder(), repository.getChildFile ("library"));
    EXPECT_TRUE (libraryFolder().getChildFile ("README.txt").existsAsFile());

    std::vector<LibraryVoice> builtIn;
    readVoiceFile (libraryFolder(), true, builtIn);
    // A lower bound, so voices can be added to the library without touching this test.
    EXPECT_GE (builtIn.size(), 8u);
    // "Other" is what a voice lying loose in the root gets, so a built-in voice must sit in a
    // category folder or name a category itself.
    for (const auto& v : builtIn)
        EXPECT_TRUE (v.name.isNotEmpty() && v.category != "Other") << v.file.getFullPathName();
}

// Every built-in voice stands for its General MIDI instrument in MIDI files: a layer given the
// voice plays its "gm" program ("midiprogram", 0 to 127 as in the file's program changes),
// and a drum kit stands for the drum channel.
TEST (VoiceLibrary, EveryBuiltInVoiceGivesItsLayerItsGeneralMidiProgram)
{
    std::vector<LibraryVoice> builtIn;
    readVoiceFile (libraryFolder(), true, builtIn);
    ASSERT_FALSE (builtIn.empty());
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    auto& layer = engine.layer (0);
    int kits = 0;
    for (const auto& voice : builtIn)
    {
        // From a layer that stood for something else, as when a voice replaces a layer.
        setLayerParam (layer, "midiprogram", 127.0);
        // Set to the opposite of the expected result: 0 before a kit, which must end at 1, and 1
        // before any other voice, which must end at 0. A voice that left the setting alone would
        // fail.
        setLayerParam (layer, "mididrums", voice.kind == 2 ? 0.0 : 1.0);
        voice.applyToLayer (layer);
        const auto name = voice.category + "/" + voice.name;
        if (voice.kind == 2)
        {
            ++kits;
            EXPECT_EQ (getLayerParam (layer, "mididrums"), 1.0) << name;
            EXPECT_EQ (voice.gm, -1) << name << ": a kit is no program";
            continue;
        }
        EXPECT_TRUE (voice.gm >= 0 && voice.gm <= 127) << name << " names its program";
        EXPECT_EQ (getLayerParam (layer, "midiprogram"), voice.gm) << name << ", " << juce::MidiMessage::getGMInstrumentName (voice.gm);
        EXPECT_EQ (getLayerParam (layer, "mididrums"), 0.0) << name;
    }
    // An exact count, unlike the lower bound on the number of voices: adding or removing a kit
    // means changing it here.
    EXPECT_EQ (kits, 2);
}

TEST (VoiceLibrary, FramesAndSamplePeaksForThePictures)
{
    testsound::ScratchFolder folder;
    const auto root = folder.get();
    root.getChildFile ("Pads").createDirectory();
    ASSERT_TRUE (testsound::writeSound (root.getChildFile ("Pads/tone.wav"), testsound::sines ({ 220.0 }, 48000.0, 6400, 0.5f), 48000.0));
    // A good sound outside the voice folder. It exists so that "climbs" and "absolute" are refused
    // for their paths and not for want of a file.
    ASSERT_TRUE (testsound::writeSound (root.getChildFile ("elsewhere.wav"), testsound::sines ({ 220.0 }, 48000.0, 6400, 0.5f), 48000.0));

    WaveFrame saw;
    // Starts at -1 and rises by 1/1024 a sample. These steps are exact in a float, which lets the
    // decoded frame be compared for equality below.
    for (size_t i = 0; i < saw.size(); ++i)
        saw[i] = (float) i / 1024.0f - 1.0f;
    // Puts the path into the JSON without escaping, so it must contain no quotes or backslashes.
    const auto sampled = [] (const juce::String& file)
    { return voiceJson ("\"layer\": {\"values\": {\"source\": 1}, \"sample\": {\"file\": \"" + file + "\"}}"); };

    writeVoice (root.getChildFile ("Pads/wave.voice"), voiceJson ("\"layer\": {\"frames\": [\"" + encodeWaveFrame (saw) + "\"]}"));
    writeVoice (root.getChildFile ("Pads/short.voice"), voiceJson ("\"layer\": {\"frames\": [\"8.AAAAAAAAAAA\"]}"));
    writeVoice (root.getChildFile ("Pads/sampled.voice"), sampled ("tone.wav"));
    writeVoice (root.getChildFile ("Pads/climbs.voice"), sampled ("../elsewhere.wav"));
    writeVoice (root.getChildFile ("Pads/absolute.voice"), sampled (root.getChildFile ("elsewhere.wav").getFullPathName()));
    writeVoice (root.getChildFile ("Pads/missing.voice"), sampled ("missing.wav"));
    writeVoice (root.getChildFile ("Pads/embedded.voice"), voiceJson ("\"layer\": {\"values\": {\"source\": 1}, \"sample\": {\"data\": \"16.AAAAAAAAAAAAAAAAAAAAAA\"}}"));

    std::vector<LibraryVoice> list;
    readVoiceFile (root, false, list);
    // The pointers refer to elements of list, so nothing may be added to list while the map is in
    // use.
    std::map<juce::String, const LibraryVoice*> byName;
    for (auto& v : list)
        byName[v.name] = &v;
    // All seven voices are listed: an unusable sample or frame does not drop the voice. The check
    // also stands ahead of the lookups because operator[] on an unknown name would insert a null
    // pointer, which is then dereferenced.
    ASSERT_EQ (byName.size(), 7u);

    EXPECT_EQ (byName["wave"]->frame, saw);
    EXPECT_TRUE (std::all_of (byName["short"]->frame.begin(), byName["short"]->frame.end(), [] (float f) { return f == 0.0f; }));
    ASSERT_EQ (byName["sampled"]->peaks.size(), 64u);
    // A peak is a level between 0 and 1, so the tone written at 0.5 must read back as about 0.5.
    // With 6400 samples and 64 peaks, about 100 samples stand behind each.
    EXPECT_NEAR (byName["sampled"]->peaks[10], 0.5f, 0.01f);
    EXPECT_TRUE (byName["climbs"]->peaks.empty());
    EXPECT_TRUE (byName["absolute"]->peaks.empty());
    EXPECT_TRUE (byName["embedded"]->peaks.empty());

    // A sample path that leads out of the voice's folder gives the layer no sound file.
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    byName["sampled"]->applyToLayer (engine.layer (0));
    ASSERT_NE (engine.layer (0).sample.load(), nullptr);
    EXPECT_EQ (engine.layer (0).sample.load()->buffer.getNumSamples(), 6400);
    for (const char* outside : { "climbs", "absolute", "missing" })
    {
        // The working sample is loaded anew before each bad one, so the null pointer below proves
        // that the old sound was removed and not that none was ever there.
        byName["sampled"]->applyToLayer (engine.layer (0));
        byName[outside]->applyToLayer (engine.layer (0));
        EXPECT_EQ (engine.layer (0).sample.load(), nullptr) << outside;
        // The rest of the voice is still applied: the layer keeps source 1 even though it has no
        // sound to play.
        EXPECT_EQ (getLayerParam (engine.layer (0), "source"), 1.0) << outside;
    }
}

TEST (VoiceLibrary, WritesTheLayerAsAVoiceOfTheUsers)
{
    ScopedHome home;
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    auto& layer = engine.layer (0);
    layer.name = "Layer 1";
    setLayerParam (layer, "cutoff", 1234.0);

    // file is the path expected below the user's library folder, with characters replaced;
    // storedName and storedCategory are what the JSON must keep, trimmed but otherwise unchanged.
    struct Case { const char* name; const char* category; const char* file; const char* storedName; const char* storedCategory; };
    // In paths a dot becomes an underscore and "/", ":" and "?" are dropped, so "../../out" turns
    // into "____out" and the file stays one folder below the library. A blank category becomes "My
    // voices".
    const Case cases[] = {
        { "  Warm Pad 1.5 ", "Pads", "Pads/Warm Pad 1_5.voice", "Warm Pad 1.5", "Pads" },
        { "Bass", "  ", "My voices/Bass.voice", "Bass", "My voices" },
        { "a/b:c", "x?y", "xy/abc.voice", "a/b:c", "x?y" },
        { "..", "..", "__/__.voice", "..", ".." },
        { "Up", "../../out", "____out/Up.voice", "Up", "../../out" },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        ASSERT_TRUE (writeVoiceFile (layer, c.name, c.category, " said ", error)) << c.name << ": " << error;
        const auto file = userLibraryFolder().getChildFile (c.file);
        ASSERT_TRUE (file.existsAsFile()) << c.file;

        const auto text = file.loadFileAsString();
        // Once the CR LF pairs are removed, a line feed that remains must have stood alone.
        EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
        const auto json = juce::JSON::parse (text);
        EXPECT_EQ (json["format"].toString(), "sorvelin-voice");
        EXPECT_EQ ((int) json["version"], 1);
        EXPECT_EQ (json["name"].toString(), c.storedName);
        EXPECT_EQ (json["category"].toString(), c.storedCategory);
        EXPECT_EQ (json["description"].toString(), "said");
        // The stored layer carries the voice's name, not "Layer 1", which the layer itself had
        // when it was saved.
        EXPECT_EQ (json["layer"]["name"].toString(), c.storedName);
        EXPECT_EQ ((double) json["layer"]["values"]["cutoff"], 1234.0);
    }
    EXPECT_EQ (voiceFileName ("Warm Pad 1.5"), "Warm Pad 1_5");

    // Saving again under the same names replaces the file: the library holds it once.
    setLayerParam (layer, "cutoff", 500.0);
    juce::String error;
    ASSERT_TRUE (writeVoiceFile (layer, "Warm Pad 1.5", "Pads", "", error));
    std::vector<LibraryVoice> own;
    readVoiceFile (userLibraryFolder(), false, own);
    EXPECT_EQ (std::count_if (own.begin(), own.end(), [] (auto& v) { return v.name == "Warm Pad 1.5"; }), 1);
    // Still one file per case: the sixth save replaced the first case's file.
    EXPECT_EQ (own.size(), std::size (cases));
    // The names come from the JSON, so they appear with their dots and slashes and not as the
    // folder names on disk.
    EXPECT_EQ (libraryCategories (own), (juce::StringArray { "..", "../../out", "My voices", "Pads", "x?y" }));

    // Applying the saved voice gives a layer its settings and the voice's name.
    auto saved = std::find_if (own.begin(), own.end(), [] (auto& v) { return v.name == "Warm Pad 1.5"; });
    saved->applyToLayer (engine.layer (0));
    EXPECT_EQ (getLayerParam (engine.layer (0), "cutoff"), 500.0);
    EXPECT_EQ (engine.layer (0).name, "Warm Pad 1.5");
}

TEST (VoiceLibrary, FailedSavesSayWhyAndKeepTheOldFile)
{
    ScopedHome home;
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    juce::String error;

    // Blanks are trimmed before the name is checked. The refusal comes before any folder is made,
    // as the next check on the library folder shows.
    EXPECT_FALSE (writeVoiceFile (engine.layer (0), "   ", "Pads", "", error));
    EXPECT_EQ (error, "the voice needs a name");
    EXPECT_FALSE (userLibraryFolder().exists());

    // A file where the category folder should be.
    userLibraryFolder().createDirectory();
    userLibraryFolder().getChildFile ("Blocked").replaceWithText ("x");
    EXPECT_FALSE (writeVoiceFile (engine.layer (0), "Pad", "Blocked", "", error));
    EXPECT_EQ (error, "could not make " + userLibraryFolder().getChildFile ("Blocked").getFullPathName());

    // A folder that cannot be written into: the earlier voice stays as it was.
    ASSERT_TRUE (writeVoiceFile (engine.layer (0), "Pad", "Locked", "first", error));
    const auto folder = userLibraryFolder().getChildFile ("Locked");
    // The first save is described as "first" and the attempt below as "second", so even a partial
    // overwrite would change this text.
    const auto before = folder.getChildFile ("Pad.voice").loadFileAsString();
    // Only the folder becomes read-only, not Pad.voice itself. What must fail is therefore
    // creating or replacing an entry in the folder.
    ASSERT_TRUE (folder.setReadOnly (true));
    const bool saved = writeVoiceFile (engine.layer (0), "Pad", "Locked", "second", error);
    // Given back before any check runs, so the folder can be read and cleared away whatever the
    // outcome.
    folder.setReadOnly (false);
    // Root may write despite the permission bits, so the save can succeed there and the checks
    // would mean nothing.
    if (geteuid() != 0)
    {
        EXPECT_FALSE (saved);
        EXPECT_EQ (error, "could not write " + folder.getChildFile ("Pad.voice").getFullPathName());
        EXPECT_EQ (folder.getChildFile ("Pad.voice").loadFileAsString(), before);
    }
}

TEST (VoiceLibrary, OnlyTheUsersOwnVoicesAreDeleted)
{
    testsound::ScratchFolder folder;
    const auto file = folder.file ("Mine/Pad.voice");
    writeVoice (file, voiceJson ("\"layer\": {}"));
    std::vector<LibraryVoice> list;
    // Read as built in, though the file lies in a scratch folder: the flag comes from the caller,
    // not from the location.
    readVoiceFile (folder.get(), true, list);
    ASSERT_EQ (list.size(), 1u);

    EXPECT_FALSE (list[0].deleteFile());
    EXPECT_TRUE (file.existsAsFile());
    // Nothing but the flag changes, so it alone decides between the refusal above and the deletion
    // below.
    list[0].builtIn = false;
    EXPECT_TRUE (list[0].deleteFile());
    EXPECT_FALSE (file.exists());
    // The category folder stays even when its last voice is gone.
    EXPECT_TRUE (file.getParentDirectory().isDirectory());
    // Deleting twice reports false, as there is no file left. The default voice on the next line
    // has no file at all.
    EXPECT_FALSE (list[0].deleteFile());
    EXPECT_FALSE (LibraryVoice().deleteFile());
}

TEST (VoiceLibrary, BuiltInLibraryBesideTheProgramOrUpwards)
{
    testsound::ScratchFolder folder;
    const auto root = folder.get();
    const auto program = root.getChildFile ("tree/build/bin");
    ASSERT_TRUE (program.createDirectory());

    // With no library to be found, the result is still a path, the place beside the program, even
    // though that folder does not exist.
    EXPECT_EQ (libraryFolderFor (program), program.getChildFile ("Library")) << "nothing found";
    root.getChildFile ("tree/library").createDirectory();
    EXPECT_EQ (libraryFolderFor (program), program.getChildFile ("Library")) << "a library folder without README.txt";
    root.getChildFile ("tree/library/README.txt").replaceWithText ("voices");
    // The search climbs two levels from tree/build/bin to tree, and accepts the folder only now
    // that README.txt marks it.
    EXPECT_EQ (libraryFolderFor (program), root.getChildFile ("tree/library"));
    program.getChildFile ("Library").createDirectory();
    // The folder beside the program wins over the one further up and needs no README.txt.
    EXPECT_EQ (libraryFolderFor (program), program.getChildFile ("Library")) << "installed beside the program";
}

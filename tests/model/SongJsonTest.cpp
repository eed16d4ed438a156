/*
 * Checks that songs, clips and automation lanes go to JSON and back without loss, and that damaged
 * JSON is clamped, defaulted or skipped. richSong supplies a song full of non-default values to
 * write, parse and read back, while read takes literal text for the damaged cases. The audio
 * folder is handed to the reader beside the JSON, because clip paths are resolved against it.
 * Whole texts can be compared because equal songs give the same keys in the same order. The last
 * test holds jsonText to the exact output of juce::JSON.
 */
#include "model/SongJson.h"
#include <gtest/gtest.h>

namespace
{
    juce::String textOf (const juce::var& v) { return juce::JSON::toString (v); }

    // Without a folder the reader gets an empty File, which is enough for songs whose clips need
    // no path resolved.
    Song read (const juce::String& json, const juce::File& folder = {})
    {
        Song s;
        s.bars = 77; // proves the reader starts from a default song
        songFromJson (s, juce::JSON::parse (json), folder);
        return s;
    }

    // Gives the property names in the order they were set, which is also their order in the text.
    // The var must hold an object: getDynamicObject returns null for anything else and is used
    // here unchecked.
    juce::StringArray keysOf (const juce::var& object)
    {
        juce::StringArray keys;
        for (auto& p : object.getDynamicObject()->getProperties())
            keys.add (p.name.toString());
        return keys;
    }

    // A folder of its own under the temporary folder, removed afterwards.
    struct TempFolder
    {
        // The random part of the name keeps test processes that run at the same time out of each
        // other's folders.
        juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("songjson-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        TempFolder() { dir.createDirectory(); }
        ~TempFolder() { dir.deleteRecursively(); }
        // Creates the file and its parent folders, since a clip's "file" is taken only when it is
        // found on disk. The content is a single letter, so these files can stand for paths but
        // cannot be decoded as sound.
        juce::File file (const juce::String& relative) const
        {
            auto f = dir.getChildFile (relative);
            f.getParentDirectory().createDirectory();
            f.replaceWithText ("x");
            return f;
        }
    };

    // Sets nearly every stored member away from its default, so that a key the writer or reader
    // forgets shows up as a difference. The same folder gives an equal song each time, as the clip
    // paths depend on nothing else.
    Song richSong (const TempFolder& tmp)
    {
        Song s;
        s.bpm = 97.5;
        s.beatsPerBar = 3;
        s.bars = 12;
        s.loop = true;
        s.loopStart = 3.0;
        // 9 and a third has no finite decimal or binary form, so the text must carry enough digits
        // to give back the same double.
        s.loopEnd = 1.0 / 3.0 + 9.0;
        s.tempos = { { 6.0, 140.0 }, { 12.25, 60.5 } };
        s.scaleType = 5;
        s.scaleRoot = 9;
        s.midiLinks = { { 74, 3, "cutoff", false }, { 7, -7, "reverb_mix", true } };
        s.notes[0] = { { 60, 0.0, 1.0, 0.8f, false }, { 62, 0.1, 0.3, 0.123f, true } };
        s.notes[15] = { { 127, 1e7, 0.01, 1.0f, false } };

        // The three patterns cover the ways loop keys come about: a has the default loop, b has
        // looping off, and c loops over a region of its own, beats 1 to 2.
        Pattern a { 1, "Verse", 6.0, { { 36, 0.25, 0.5, 0.9f, false } } };
        a.swing = 0.4;
        Pattern b { 4, "Off loop", 3.0 };
        b.loop = false;
        Pattern c { 5, "Inner loop", 3.0 };
        c.loopStart = 1.0;
        c.loopEnd = 2.0;
        s.patterns = { a, b, c };
        s.blocks[2] = { { 1, 0.0 }, { 4, 6.0, 1.0, 1.5 } };
        s.blocks[9] = { { 5, 30.0, 0.0, 2.0 } };

        // One clip lies under this folder and the other beside it, so both the relative and the
        // full form of "file" get written.
        s.audioFolder = tmp.dir.getChildFile ("Song audio");
        AudioClip inside;
        inside.path = tmp.file ("Song audio/drums/loop one.wav").getFullPathName();
        inside.start = 4.0;
        inside.length = 2.5;
        inside.gain = 0.5f;
        inside.fadeIn = 0.01f;
        inside.stretch = true;
        inside.sourceBpm = 128.0;
        AudioClip outside;
        outside.path = tmp.file ("elsewhere/voice.wav").getFullPathName();
        outside.offset = 0.75;
        outside.length = 1.0;
        outside.fadeOut = 0.2f;
        s.audioClips[1] = { inside };
        s.audioClips[14] = { outside };
        return s;
    }
}

TEST (SongJson, EqualSongsGiveEqualTextAndTheTextSurvivesReading)
{
    TempFolder tmp;
    const auto s = richSong (tmp);
    const auto text = textOf (songToJson (s));
    EXPECT_EQ (text, textOf (songToJson (richSong (tmp))));

    // Equal texts alone would miss a value that the writer leaves out, so the members are also
    // compared with the source song below.
    Song back;
    songFromJson (back, juce::JSON::parse (text), s.audioFolder);
    EXPECT_EQ (textOf (songToJson (back)), text);

    EXPECT_EQ (back.notes[0], s.notes[0]);
    EXPECT_EQ (back.tempos, s.tempos);
    EXPECT_EQ (back.midiLinks, s.midiLinks);
    EXPECT_EQ (back.blocks[2], s.blocks[2]);
    EXPECT_EQ (back.patterns, s.patterns);
    EXPECT_EQ (back.audioClips[1][0].path, s.audioClips[1][0].path);
    // The float is widened to a double for the text and must narrow back to exactly the same
    // float.
    EXPECT_EQ (back.audioClips[14][0].fadeOut, 0.2f);
}

TEST (SongJson, KeysStandInFixedOrderAndDefaultsAreLeftOut)
{
    const auto plain = songToJson (Song());
    // These keys are written even at their default values. The optional ones, such as tempos and
    // patterns, appear only in the full song below.
    EXPECT_EQ (keysOf (plain).joinIntoString (","), "version,bpm,beatsPerBar,bars,loop,loopStart,loopEnd,tracks");
    EXPECT_EQ ((int) plain["version"], 2);
    EXPECT_EQ (plain["tracks"].size(), 16);
    // The number type matters, not just the value: juce::JSON writes a double of 120 as 120.0 but
    // an int as 120.
    EXPECT_TRUE (plain["bpm"].isDouble());
    EXPECT_TRUE (plain["bars"].isInt());

    TempFolder tmp;
    const auto full = songToJson (richSong (tmp));
    EXPECT_EQ (keysOf (full).joinIntoString (","),
               "version,bpm,beatsPerBar,bars,loop,loopStart,loopEnd,tempos,scaleType,scaleRoot,midiLinks,tracks,"
               "patterns,clips,audio");
    const auto patterns = full["patterns"];
    // Swing is written because it is 0.4, and the loop keys are missing because this pattern has
    // the default loop. In the next two patterns one changed loop member is enough to bring out
    // all three loop keys together.
    EXPECT_EQ (keysOf (patterns[0]).joinIntoString (","), "id,name,length,swing,notes");
    EXPECT_EQ (keysOf (patterns[1]).joinIntoString (","), "id,name,length,loop,loopStart,loopEnd,notes");
    EXPECT_EQ (keysOf (patterns[2]).joinIntoString (","), "id,name,length,loop,loopStart,loopEnd,notes");
    // A block whose last two numbers are both zero is cut to two entries; otherwise all four are
    // written. Notes work alike: the fifth entry is there only for a slide.
    EXPECT_EQ (full["clips"][2][0].size(), 2);
    EXPECT_EQ (full["clips"][2][1].size(), 4);
    const auto slideNote = full["tracks"][0][1];
    ASSERT_EQ (slideNote.size(), 5);
    EXPECT_TRUE (slideNote[0].isInt());
    EXPECT_TRUE (slideNote[3].isDouble());
    // The velocity is compared as a float, so the test fixes the float that comes back and not the
    // exact double in the text.
    EXPECT_EQ ((float) (double) slideNote[3], 0.123f);
    EXPECT_EQ ((int) slideNote[4], 1);
    EXPECT_EQ (full["tracks"][0][0].size(), 4);

    const auto clipInside = full["audio"][1][0];
    const auto clipOutside = full["audio"][14][0];
    EXPECT_EQ (keysOf (clipInside).joinIntoString (","), "file,path,start,offset,length,gain,fadeIn,stretch,sourceBpm");
    // Inside the audio folder "file" is relative to it, which lets a project be moved. Outside it,
    // "file" repeats the full path.
    EXPECT_EQ (clipInside["file"].toString(), "drums/loop one.wav");
    EXPECT_EQ (keysOf (clipOutside).joinIntoString (","), "file,path,start,offset,length,fadeOut");
    EXPECT_EQ (clipOutside["file"].toString(), clipOutside["path"].toString());
}

TEST (SongJson, SongValuesAreClampedOrDefaulted)
{
    // One row holds the JSON and the values expected from it. A row without "tracks" is read as
    // the older form, where loop defaults to true instead of false and an unusable loop region is
    // replaced.
    struct Case { const char* json; double bpm; int beatsPerBar, bars; bool loop; double loopStart, loopEnd; int scaleType, scaleRoot; };
    // The replacement region runs from 0 to beatsPerBar times bars after clamping: 3 x 1 gives 3,
    // and 16 x 999 gives 15984. Text that is no number counts as 0, so a bpm of "fast" becomes the
    // minimum 20 and not the default 120, while "12" is read as 12. With tracks present, the
    // region -5 to 2000 is kept as written, but an infinite start brings back the full region.
    const Case cases[] = {
        { R"({"bpm": 500})",                                  400, 4, 4, true, 0, 16, 0, 0 },   // older form
        { R"({"tracks": []})",                                120, 4, 4, false, 0, 16, 0, 0 },
        { R"({})",                                            120, 4, 4, true, 0, 16, 0, 0 },
        { R"({"beatsPerBar": 3, "bars": 0, "tracks": []})",   120, 3, 1, false, 0, 3, 0, 0 },
        { R"({"loop": false, "loopStart": 5, "loopEnd": 2})", 120, 4, 4, false, 0, 16, 0, 0 },   // older: loop region fixed
        { R"({"loopStart": -5, "loopEnd": 2000, "tracks": []})", 120, 4, 4, false, -5, 2000, 0, 0 },
        { R"({"scaleType": 40, "scaleRoot": 14, "tracks": []})", 120, 4, 4, false, 0, 16, 11, 11 },
        { R"({"scaleType": -2, "scaleRoot": -1, "tracks": []})", 120, 4, 4, false, 0, 16, 0, 0 },
        { R"({"bpm": -1e308, "bars": 1e300, "beatsPerBar": 99999999999999, "tracks": []})", 20, 16, 999, false, 0, 15984, 0, 0 },
        { R"({"bpm": "fast", "bars": "12", "loop": 1, "loopStart": 1e999, "tracks": []})", 20, 4, 12, true, 0, 48, 0, 0 },
        { R"({"bpm": 90.5, "beatsPerBar": 7.9, "tracks": [], "loop": "true"})", 90.5, 7, 4, true, 0, 28, 0, 0 },
    };
    for (auto& c : cases)
    {
        const auto s = read (c.json);
        SCOPED_TRACE (c.json);
        EXPECT_EQ (s.bpm, c.bpm);
        EXPECT_EQ (s.beatsPerBar, c.beatsPerBar);
        EXPECT_EQ (s.bars, c.bars);
        EXPECT_EQ (s.loop, c.loop);
        EXPECT_EQ (s.loopStart, c.loopStart);
        EXPECT_EQ (s.loopEnd, c.loopEnd);
        EXPECT_EQ (s.scaleType, c.scaleType);
        EXPECT_EQ (s.scaleRoot, c.scaleRoot);
    }
    EXPECT_EQ (Song().scaleType, 0);
    // Without a scale type the root has no use, so neither key is written.
    EXPECT_FALSE (songToJson (Song()).getDynamicObject()->hasProperty ("scaleRoot"));
}

TEST (SongJson, ElementsOfTheWrongKindAreSkippedOrClamped)
{
    // Entries that are too short or not arrays are skipped, while numbers out of range are
    // clamped. The tempo list shows both: 1000 is clamped to 400, but the point with a tempo of 9
    // and the one at an infinite beat are dropped.
    const auto s = read (R"({
        "tracks": [ [[61, 1.5, 0, 0.8], [128, 0, 1, 1, 1], [60, 0, 1], "x", [-5, "2", 1, 0.5, 0.4], {"a": 1}],
                    "not notes", null, [[1e300, 1e300, 1e300, 1e300]] ],
        "tempos": [[4], [8, 90], "x", [1e999, 100], [16, 9], [12, 1000, "extra"]],
        "midiLinks": [[200, -50, 7, 1], [1, 2], [-3, 99, "pan", false]],
        "patterns": "none", "clips": {"a": 1}, "audio": 5 })");

    // Of six entries, the one with three numbers, the string and the object are skipped. A length
    // of 0 becomes 0.01, pitches 128 and -5 become 127 and 0, and the string "2" is read as beat
    // 2.
    ASSERT_EQ (s.notes[0].size(), 3u);
    EXPECT_EQ (s.notes[0][0], (Note { 61, 1.5, 0.01, 0.8f, false }));
    EXPECT_EQ (s.notes[0][1], (Note { 127, 0.0, 1.0, 1.0f, true }));
    EXPECT_EQ (s.notes[0][2], (Note { 0, 2.0, 1.0, 0.5f, false }));   // slide 0.4 is integer 0
    EXPECT_TRUE (s.notes[1].empty());
    // Unusable tracks still take up their place, so the fourth entry is read into track 3 and does
    // not move up.
    ASSERT_EQ (s.notes[3].size(), 1u);
    EXPECT_EQ (s.notes[3][0].pitch, 127);
    // 1e300 does not fit in a float, so it has to be limited before the conversion.
    EXPECT_TRUE (std::isfinite (s.notes[3][0].velocity));

    const std::vector<TempoPoint> tempos { { 8.0, 90.0 }, { 12.0, 400.0 } };
    EXPECT_EQ (s.tempos, tempos);
    // The controller and offset are clamped at both ends: 200 and -50 give 127 and -9, -3 and 99
    // give 0 and 15. A number in the name's place is kept as its text, "7".
    const std::vector<MidiLink> links { { 127, -9, "7", true }, { 0, 15, "pan", false } };
    EXPECT_EQ (s.midiLinks, links);
    EXPECT_TRUE (s.patterns.empty());

    // Values that are not song objects give the default song of the older form.
    for (auto& v : { juce::var(), juce::var ("text"), juce::var (3), juce::JSON::parse ("{ broken") })
    {
        Song d;
        songFromJson (d, v, {});
        EXPECT_EQ (d.bars, 4);
        EXPECT_TRUE (d.loop);
    }
}

TEST (SongJson, PatternsAndBlocks)
{
    const auto s = read (R"({"tracks": [],
        "patterns": [ {"id": 2, "name": "first", "length": 0, "swing": 3, "notes": [[60, 0, 1, 1]]},
                      {"id": 2, "name": "second"}, {"id": 0, "name": "zero"}, {"name": "no id"}, 7,
                      {"id": 3, "loop": false, "loopStart": -1, "loopEnd": 2} ],
        "clips": [ [[2, 8], [5, 0], [2, -2, 1, 2], [3, 4, 1], [2], "x"], [], [[3, 1, 0.5, 0]] ]})");

    // Only ids 2 and 3 remain. The first pattern with an id wins, and entries with id 0, without
    // an id or of another kind are dropped, so a block's id names a single pattern.
    ASSERT_EQ (s.patterns.size(), 2u);
    EXPECT_EQ (s.patterns[0].name, "first");
    EXPECT_EQ (s.patterns[0].length, 0.25);
    EXPECT_EQ (s.patterns[0].swing, 1.0);
    EXPECT_EQ (s.patterns[0].notes.size(), 1u);
    // Missing members take defaults, here the name "Pattern" and a length of 4.
    EXPECT_EQ (s.patterns[1].name, "Pattern");
    EXPECT_EQ (s.patterns[1].length, 4.0);
    EXPECT_FALSE (s.patterns[1].loop);
    EXPECT_EQ (s.patterns[1].loopStart, 0.0);

    // Blocks keep the order of the JSON and are not sorted by beat. A start of -2 is raised to 0,
    // and in [3, 4, 1] the third number is ignored because the fourth is missing.
    const std::vector<PatternBlock> track0 { { 2, 8.0, 0, 0 }, { 2, 0.0, 1.0, 2.0 }, { 3, 4.0, 0, 0 } };
    EXPECT_EQ (s.blocks[0], track0);   // the block of the missing pattern 5 is dropped
    EXPECT_EQ (s.blocks[2], (std::vector<PatternBlock> { { 3, 1.0, 0.5, 0.0 } }));

    // A refused block must leave the caller's value as it was, with no member half written.
    PatternBlock untouched { 9, 1, 2, 3 };
    EXPECT_FALSE (patternBlockFromJson (juce::JSON::parse ("[4]"), untouched));
    EXPECT_EQ (untouched, (PatternBlock { 9, 1, 2, 3 }));

    // A pattern looping over nothing writes no loop keys and reads back the same.
    Song one;
    one.patterns.push_back ({ 1, "P", 4.0 });
    Song back;
    songFromJson (back, juce::JSON::parse (textOf (songToJson (one))), {});
    EXPECT_EQ (back.patterns, one.patterns);
}

TEST (SongJson, ClipPathsResolveOnlyInsideTheAudioFolder)
{
    TempFolder tmp;
    const auto folder = tmp.dir.getChildFile ("Demo audio");
    const auto inside = tmp.file ("Demo audio/sub/kick.wav");
    const auto secret = tmp.file ("secret.wav");
    const juce::String stale = "/nowhere/old project/kick.wav";

    auto clipFrom = [&] (const juce::String& json, const juce::File& audioFolder, AudioClip& clip) {
        return audioClipFromJson (juce::JSON::parse (json), audioFolder, clip);
    };
    // juce::JSON adds the quotes and escapes, so a path can be joined into the raw JSON text.
    auto quoted = [] (const juce::String& s) { return juce::JSON::toString (s); };

    AudioClip c;
    // A moved project: "file" found in the audio folder wins over the old full path.
    EXPECT_TRUE (clipFrom (R"({"file": "sub/kick.wav", "path": )" + quoted (stale) + R"(, "length": 1})", folder, c));
    EXPECT_EQ (c.path, inside.getFullPathName());
    // Not found there (another folder): "path" as written, not opened.
    EXPECT_TRUE (clipFrom (R"({"file": "sub/kick.wav", "path": )" + quoted (stale) + R"(, "length": 1})",
                           tmp.dir.getChildFile ("Other audio"), c));
    EXPECT_EQ (c.path, stale);
    // ".." cannot reach a file outside the audio folder, even one that exists.
    EXPECT_TRUE (clipFrom (R"({"file": "../secret.wav", "path": )" + quoted (stale) + R"(, "length": 1})", folder, c));
    EXPECT_EQ (c.path, stale);
    EXPECT_TRUE (clipFrom (R"({"file": "sub/../../secret.wav", "path": )" + quoted (stale) + R"(, "length": 1})", folder, c));
    EXPECT_EQ (c.path, stale);
    // A relative "path" stays inside the project's folder or the clip is refused.
    EXPECT_TRUE (clipFrom (R"({"path": "Demo audio/sub/kick.wav", "length": 1})", folder, c));
    // A relative "path" is resolved from the parent of the audio folder, while "file" is resolved
    // from the audio folder itself.
    EXPECT_EQ (c.path, inside.getFullPathName());
    EXPECT_FALSE (clipFrom (R"({"path": "../../etc/passwd", "length": 1})", folder, c));
    // Without an audio folder there is nothing to resolve a relative path against, so the clip is
    // refused.
    EXPECT_FALSE (clipFrom (R"({"path": "kick.wav", "length": 1})", {}, c));
    // A full path from another system stays as written.
    EXPECT_TRUE (clipFrom (R"({"path": "C:\\Music\\kick.wav", "length": 1})", folder, c));
    EXPECT_EQ (c.path, "C:\\Music\\kick.wav");
    // The ".." cases prove their point only if this file really was there to be found.
    EXPECT_TRUE (secret.existsAsFile());

    // Values: defaults, clamps, refusal of an empty clip; run-time members reset.
    c.sound = std::make_shared<AudioData>();
    c.stretchedRatio = 2.0;
    // No file exists at this path, and none is needed: reading a clip only stores its path.
    // Negative positions and fades become 0 and the source tempo stops at 999.
    EXPECT_TRUE (clipFrom (R"({"path": "/a.wav", "start": -3, "offset": -1, "length": 2, "gain": -1,
                               "fadeIn": -2, "sourceBpm": 5000, "stretch": true})", {}, c));
    EXPECT_EQ (c.start, 0.0);
    EXPECT_EQ (c.offset, 0.0);
    // Unlike the positions, a negative gain is kept.
    EXPECT_EQ (c.gain, -1.0f);
    EXPECT_EQ (c.fadeIn, 0.0f);
    EXPECT_EQ (c.fadeOut, 0.0f);
    EXPECT_EQ (c.sourceBpm, 999.0);
    EXPECT_TRUE (c.stretch);
    EXPECT_EQ (c.sound, nullptr);
    EXPECT_EQ (c.stretchedRatio, 1.0);
    // A clip needs both a length above zero and a path.
    EXPECT_FALSE (clipFrom (R"({"path": "/a.wav", "length": 0})", {}, c));
    EXPECT_FALSE (clipFrom (R"({"length": 3})", {}, c));

    // A plain clip writes only its five stored positions.
    AudioClip plain;
    plain.path = inside.getFullPathName();
    plain.length = 1.0;
    // Even with no audio folder, "file" is written beside "path".
    EXPECT_EQ (keysOf (audioClipToJson (plain, {})).joinIntoString (","), "file,path,start,offset,length");
}

TEST (SongJson, AutomationLanes)
{
    const auto lanes = automationLanesFromJson (juce::JSON::parse (R"([
        {"param": "cutoff", "points": [[4, 900], [1, 300], [2], "x"]},
        {"param": "Cutoff", "points": [[0, 1]]}, {"param": "pan", "points": []}, {"param": "@tempo"}, 3, {} ])"));
    // The cutoff, pan and @tempo lanes remain. A lane may have no points or no "points" key at
    // all, but an entry without a "param" is dropped.
    ASSERT_EQ (lanes.size(), 3u);
    // Points are sorted by beat on reading, and the one-number point and the string are skipped.
    EXPECT_EQ (lanes[0].points, (std::vector<AutomationPoint> { { 1, 300 }, { 4, 900 } }));
    EXPECT_EQ (lanes[1].param, "pan");
    EXPECT_TRUE (lanes[1].points.empty());
    EXPECT_EQ (lanes[2].param, "@tempo");
    EXPECT_TRUE (automationLanesFromJson (juce::var (5)).empty());

    // Values outside the row's range are read as its nearest end.
    const auto damaged = automationLanesFromJson (juce::JSON::parse (R"([
        {"param": "volume", "points": [[0, 1e30], [1, -3]]}, {"param": "cutoff", "points": [[0, 5]]} ])"));
    ASSERT_EQ (damaged.size(), 2u);
    // The range depends on the parameter: volume runs from 0 to 1, whereas cutoff starts at 20.
    EXPECT_EQ (damaged[0].points, (std::vector<AutomationPoint> { { 0, 1 }, { 1, 0 } }));
    EXPECT_EQ (damaged[1].points, (std::vector<AutomationPoint> { { 0, 20 } }));

    const auto written = automationLanesToJson (lanes);
    EXPECT_EQ (written.size(), 3);
    EXPECT_EQ (keysOf (written[0]).joinIntoString (","), "param,points");
    EXPECT_EQ (textOf (automationLanesToJson (automationLanesFromJson (written))), textOf (written));
}

TEST (SongJson, AFullSongObjectFillsTheTracksFromItself)
{
    TempFolder tmp;
    auto s = richSong (tmp);
    const auto text = textOf (songToJson (s));
    // read starts from a song with 77 bars, so this also shows that old contents do not survive.
    const auto back = read (text, s.audioFolder);
    EXPECT_EQ (back.blocks[9], s.blocks[9]);
    ASSERT_EQ (back.audioClips[1].size(), 1u);
    EXPECT_TRUE (back.audioClips[1][0].stretch);
    EXPECT_EQ (back.audioClips[14][0].offset, 0.75);
    // The folder is not among the JSON keys; the reader stores the one it was given.
    EXPECT_EQ (back.audioFolder, s.audioFolder);
    // Two notes on track 0 and one on track 15; the note inside the pattern is not counted.
    EXPECT_EQ (noteCount (back), 3);
}

TEST (SongJson, FastTextIsTheFrameworksTextExactly)
{
    TempFolder tmp;
    const auto song = songToJson (richSong (tmp));
    EXPECT_EQ (jsonText (song), juce::JSON::toString (song));

    // Numbers across every formatting range, and strings that need escapes.
    juce::Array<juce::var> values;
    // A fixed seed gives the same values in each run, so a mismatch can be repeated.
    juce::Random r (7);
    for (int i = 0; i < 4000; ++i)
    {
        // The exponent is spread evenly from -8 to 8, so small and large numbers come up equally
        // often. Drawing the number itself evenly would give almost only large ones.
        const double magnitude = std::pow (10.0, r.nextDouble() * 16.0 - 8.0);
        values.add ((r.nextBool() ? -1.0 : 1.0) * magnitude);
        values.add ((double) r.nextFloat());
        values.add (std::round (magnitude * 1000.0) / 1000.0);
    }
    // Values whose decimals end exactly halfway, and values near the ends of each range.
    for (int k = 1; k < 200; ++k)
    {
        values.add (1.0 + k / 65536.0);
        values.add (9.0 + k / 131072.0);
        values.add (0.0625 + k / 1048576.0);
        // k % 11 takes the powers of ten from 1e-5 to 1e5. Stepping towards 0 gives the double
        // just below each power and stepping towards 1e9 the one just above, where rounding can
        // change the number of digits.
        values.add (std::nextafter (std::pow (10.0, (k % 11) - 5), 0.0));
        values.add (std::nextafter (std::pow (10.0, (k % 11) - 5), 1e9));
    }
    for (double d : { 0.0, -0.0, 1.0, -1.0, 999999.0, 1e6, 1e-5, 1.00001e-5, 0.1, 2.0000000000000004, 123456.5,
                      1e300, -1e-300, 1.0 / 3.0, 0.123f + 0.0, std::numeric_limits<double>::infinity() })
        values.add (d);
    // Shifting 1 by 40 bits gives an integer too large for 32 bits. The string mixes control
    // characters, quotes, a backslash and a character outside the 16-bit range.
    for (auto v : { juce::var (0), juce::var (-7), juce::var ((juce::int64) 1 << 40), juce::var (true), juce::var(),
                    juce::var ("plain"), juce::var (juce::String::fromUTF8 ("tab\t \"q\" \\ \r\n é 𝄞 \x01")),
                    juce::var (juce::Array<juce::var>()), juce::var (new juce::DynamicObject()) })
        values.add (v);
    auto* o = new juce::DynamicObject();
    // The var takes a counted reference at once, so it frees the object, and o stays valid as long
    // as the var holds it.
    juce::var object (o);
    o->setProperty ("values", values);
    o->setProperty ("key \"quoted\"", juce::Array<juce::var> { juce::Array<juce::var> { 1, 2.5 } });
    EXPECT_EQ (jsonText (object), juce::JSON::toString (object));
}

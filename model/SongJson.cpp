/*
 * Converts a song to a tree of JSON values and back. songToJson builds the tree through one helper
 * per part and leaves out optional parts that are empty or at their defaults, which the reader
 * fills in again. songFromJson resets the song, then reads in an order the parts depend on: bar
 * sizes before the loop defaults, patterns before the blocks that refer to them. Reading does not
 * report failure: missing keys take defaults, many numbers are clamped to their range, and
 * elements that cannot be used are skipped while the rest still loads.
 */
#include "model/SongJson.h"
#include "model/FileInFolder.h"
#include "model/JsonText.h"
#include "model/Automation.h"
#include "model/ChordsAndScales.h"
#include "model/TempoMap.h"
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace
{
    // A number read with var's own conversion; a value that is not finite (an overflowing
    // literal) takes the default, so no infinity reaches the song.
    double readDouble (const juce::var& v, double fallback)
    {
        const double d = (double) v;
        return std::isfinite (d) ? d : fallback;
    }

    // An integer read like var's conversion (toward zero), but safely for numbers far
    // outside the int range.
    int readInt (const juce::var& v, int fallback)
    {
        if (v.isInt())
            return (int) v;
        // Double holds both int limits exactly, so the clamp is precise: 2.9 gives 2, -2.9 gives
        // -2 and 1e12 gives 2147483647.
        const double d = readDouble (v, (double) fallback);
        return (int) std::trunc (juce::jlimit ((double) std::numeric_limits<int>::min(),
                                               (double) std::numeric_limits<int>::max(), d));
    }

    float readFloat (const juce::var& v, float fallback)
    {
        // A double beyond the float range is clamped first, because converting it directly is
        // undefined; 1e300 becomes the largest float.
        const double limit = (double) std::numeric_limits<float>::max();
        return (float) juce::jlimit (-limit, limit, readDouble (v, (double) fallback));
    }

    double property (const juce::var& object, const char* key, double fallback)
    {
        // A value that is not an object is treated like an object without the key, so callers need
        // no type check of their own. Range limits are left to them, as the fallback is returned
        // unchanged.
        const auto* o = object.getDynamicObject();
        return o != nullptr && o->hasProperty (key) ? readDouble (o->getProperty (key), fallback) : fallback;
    }

    int intProperty (const juce::var& object, const char* key, int fallback)
    {
        const auto* o = object.getDynamicObject();
        return o != nullptr && o->hasProperty (key) ? readInt (o->getProperty (key), fallback) : fallback;
    }

    bool boolProperty (const juce::var& object, const char* key, bool fallback)
    {
        const auto* o = object.getDynamicObject();
        return o != nullptr && o->hasProperty (key) ? (bool) o->getProperty (key) : fallback;
    }

    juce::var get (const juce::var& object, const char* key)
    {
        // The result is void when there is nothing to fetch, so callers can ask it for an array
        // directly and get nullptr.
        const auto* o = object.getDynamicObject();
        return o != nullptr ? o->getProperty (key) : juce::var();
    }

    bool isArrayOfAtLeast (const juce::var& v, int n)
    {
        const auto* a = v.getArray();
        return a != nullptr && a->size() >= n;
    }

    juce::var makeArray (std::initializer_list<juce::var> items)
    {
        juce::Array<juce::var> a;
        a.ensureStorageAllocated ((int) items.size());
        for (auto& i : items)
            a.add (i);
        return juce::var (std::move (a));
    }

    juce::var patternToJson (const Pattern& p)
    {
        auto* o = new juce::DynamicObject();
        // The var takes a counted reference to the new object at once, so the object lives as long
        // as a var refers to it and needs no delete.
        juce::var result (o);
        o->setProperty ("id", p.id);
        o->setProperty ("name", p.name);
        o->setProperty ("length", p.length);
        if (p.swing > 0.0)
            o->setProperty ("swing", p.swing);
        // The loop is written only when it says more than "loop the whole pattern", that is when
        // it is off or has a real range. Without these keys readPatterns assumes on, 0 and 0,
        // which means the same.
        if (! p.loop || p.loopEnd > p.loopStart + sameTimeTolerance)
        {
            o->setProperty ("loop", p.loop);
            o->setProperty ("loopStart", p.loopStart);
            o->setProperty ("loopEnd", p.loopEnd);
        }
        o->setProperty ("notes", notesToJson (p.notes));
        return result;
    }

    void readPatterns (Song& song, const juce::var& value)
    {
        const auto* list = value.getArray();
        if (list == nullptr)
            return;
        for (auto& v : *list)
        {
            const int id = intProperty (v, "id", 0);
            // A missing id reads as 0, the value that elsewhere stands for no pattern. When an id
            // is repeated the first pattern keeps it, since blocks find their pattern by id.
            if (id <= 0 || findPattern (song, id) != nullptr)
                continue;

            Pattern p;
            p.id = id;
            const auto* o = v.getDynamicObject();
            // Only a missing name is replaced; an empty one stays empty.
            p.name = o != nullptr && o->hasProperty ("name") ? o->getProperty ("name").toString() : juce::String ("Pattern");
            p.length = std::max (0.25, property (v, "length", 4.0));
            p.swing = juce::jlimit (0.0, 1.0, property (v, "swing", 0.0));
            p.loop = boolProperty (v, "loop", true);
            p.loopStart = std::max (0.0, property (v, "loopStart", 0.0));
            // An end at or below the start is kept, because it stands for the whole pattern.
            p.loopEnd = std::max (0.0, property (v, "loopEnd", 0.0));
            readNoteArray (get (v, "notes"), p.notes);
            song.patterns.push_back (std::move (p));
        }
    }

    template <typename Fn>
    void forEachTrackElement (const juce::var& value, Fn&& fn)
    {
        // Position in the array is the track number. Elements beyond the sixteenth are ignored,
        // and tracks without an element get no call and keep what they have.
        if (const auto* tracks = value.getArray())
            for (int t = 0; t < juce::jmin (Song::numTracks, tracks->size()); ++t)
                fn (t, tracks->getReference (t));
    }

    bool anyClips (const Song& song)
    {
        for (auto& c : song.audioClips)
            if (! c.empty())
                return true;
        return false;
    }

    // The clip's file from a "file" relative to the audio folder: only a regular file inside
    // that folder is taken (fileInFolder), so neither ".." nor a link can reach elsewhere.
    juce::String resolveInAudioFolder (const juce::String& file, const juce::File& audioFolder)
    {
        const auto found = fileInFolder (audioFolder, file);
        // The empty string tells audioClipFromJson to try "path" instead.
        return found == juce::File() ? juce::String() : found.getFullPathName();
    }

    // "path" as written when it is absolute; it is only kept as text here, never opened.
    // A relative one (never written by the program) is taken only inside the folder that
    // holds the audio folder; one that would lead out of it is refused.
    juce::String resolvePath (const juce::String& path, const juce::File& audioFolder)
    {
        if (path.isEmpty() || isAnyAbsolutePath (path))
            return path;
        if (audioFolder == juce::File())
            return {};
        const auto base = audioFolder.getParentDirectory();
        // getChildFile resolves ".." while joining, so the test on the result catches a path that
        // climbs out of the base. Backslashes are turned first, so that names written with either
        // separator are split into folders.
        const auto candidate = base.getChildFile (path.replaceCharacter ('\\', '/'));
        return candidate.isAChildOf (base) ? candidate.getFullPathName() : juce::String();
    }
}

juce::var notesToJson (const std::vector<Note>& notes)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) notes.size());
    for (auto& n : notes)
    {
        // The fifth element is present only for slide notes; a row of four reads back with slide
        // off.
        if (n.slide)
            list.add (makeArray ({ n.pitch, n.start, n.length, (double) n.velocity, 1 }));
        else
            list.add (makeArray ({ n.pitch, n.start, n.length, (double) n.velocity }));
    }
    return juce::var (std::move (list));
}

void readNoteArray (const juce::var& value, std::vector<Note>& notes)
{
    const auto* list = value.getArray();
    if (list == nullptr)
        return;
    // Notes are added to those already in the vector, which is not cleared.
    notes.reserve (notes.size() + (size_t) list->size());
    for (auto& v : *list)
    {
        const auto* a = v.getArray();
        // A row needs its first four values; a shorter one is skipped and the following rows are
        // still read.
        if (a == nullptr || a->size() < 4)
            continue;
        Note n;
        // Out-of-range values move to the nearest limit: the row [200, 1, 0, 0.5] becomes pitch
        // 127 at beat 1 with length 0.01 and velocity 0.5.
        n.pitch = juce::jlimit (0, 127, readInt (a->getReference (0), 0));
        n.start = readDouble (a->getReference (1), 0.0);
        n.length = std::max (0.01, readDouble (a->getReference (2), 0.01));
        n.velocity = readFloat (a->getReference (3), 0.0f);
        n.slide = a->size() >= 5 && readInt (a->getReference (4), 0) != 0;
        notes.push_back (n);
    }
}

juce::var patternBlockToJson (const PatternBlock& block)
{
    // The short form serves a block that shows its whole pattern: [3, 8] is pattern 3 from beat 8,
    // while [3, 8, 2, 4] shows 4 beats of it from pattern beat 2.
    if (block.offset <= boundaryTolerance && block.length <= boundaryTolerance)
        return makeArray ({ block.patternId, block.start });
    return makeArray ({ block.patternId, block.start, block.offset, block.length });
}

bool patternBlockFromJson (const juce::var& value, PatternBlock& block)
{
    const auto* a = value.getArray();
    if (a == nullptr || a->size() < 2)
        return false;
    block.patternId = readInt (a->getReference (0), 0);
    block.start = std::max (0.0, readDouble (a->getReference (1), 0.0));
    // Set even though they are a new block's defaults, because the caller may pass in a used one.
    // A row of two or three elements stops at these zeros.
    block.offset = 0.0;
    block.length = 0.0;
    if (a->size() >= 4)
    {
        block.offset = std::max (0.0, readDouble (a->getReference (2), 0.0));
        block.length = std::max (0.0, readDouble (a->getReference (3), 0.0));
    }
    return true;
}

juce::var audioClipToJson (const AudioClip& clip, const juce::File& audioFolder)
{
    juce::String file = clip.path;
    // juce::File expects an absolute path, so that is checked before one is built from the text.
    // Any other path is written unchanged under both keys.
    if (audioFolder != juce::File() && juce::File::isAbsolutePath (clip.path))
    {
        const juce::File f (clip.path);
        // A clip inside the audio folder is written relative to it with forward slashes, such as
        // "takes/kick.wav", so the name still fits after the project and its folder move together.
        // A clip elsewhere keeps its full path.
        if (f.isAChildOf (audioFolder))
            file = f.getRelativePathFrom (audioFolder).replaceCharacter ('\\', '/');
    }

    auto* o = new juce::DynamicObject();
    juce::var result (o);
    o->setProperty ("file", file);
    o->setProperty ("path", clip.path);
    o->setProperty ("start", clip.start);
    o->setProperty ("offset", clip.offset);
    o->setProperty ("length", clip.length);
    // From here on a key is left out at its default, which is the value audioClipFromJson takes
    // for a missing key.
    if (clip.gain != 1.0f)
        o->setProperty ("gain", (double) clip.gain);
    if (clip.fadeIn > 0.0f)
        o->setProperty ("fadeIn", (double) clip.fadeIn);
    if (clip.fadeOut > 0.0f)
        o->setProperty ("fadeOut", (double) clip.fadeOut);
    if (clip.stretch)
        o->setProperty ("stretch", true);
    if (clip.sourceBpm > 0.0)
        o->setProperty ("sourceBpm", clip.sourceBpm);
    return result;
}

bool audioClipFromJson (const juce::var& value, const juce::File& audioFolder, AudioClip& clip)
{
    const auto file = get (value, "file");
    // The name relative to the audio folder is tried first, so a moved project finds its sounds in
    // the new place; the stored full path is only the second choice.
    auto path = file.isString() ? resolveInAudioFolder (file.toString(), audioFolder) : juce::String();
    if (path.isEmpty())
    {
        const auto written = get (value, "path");
        path = written.isVoid() ? juce::String() : resolvePath (written.toString(), audioFolder);
    }

    clip.path = path;
    clip.start = std::max (0.0, property (value, "start", 0.0));
    clip.offset = std::max (0.0, property (value, "offset", 0.0));
    clip.length = std::max (0.0, property (value, "length", 0.0));
    clip.gain = (float) property (value, "gain", 1.0);
    clip.fadeIn = (float) std::max (0.0, property (value, "fadeIn", 0.0));
    clip.fadeOut = (float) std::max (0.0, property (value, "fadeOut", 0.0));
    clip.stretch = boolProperty (value, "stretch", false);
    clip.sourceBpm = juce::jlimit (0.0, 999.0, property (value, "sourceBpm", 0.0));
    // Sound decoded for an earlier path must not stay with the new one, so the run-time members
    // return to their initial state.
    clip.sound.reset();
    clip.stretched.reset();
    clip.stretchedRatio = 1.0;
    // The result tells whether the clip is usable; its fields have been overwritten in either
    // case.
    return clip.path.isNotEmpty() && clip.length > 0.0;
}

juce::var automationLanesToJson (const std::vector<AutomationLane>& lanes)
{
    juce::Array<juce::var> list;
    for (auto& lane : lanes)
    {
        // Each point becomes a [time, value] pair.
        juce::Array<juce::var> points;
        points.ensureStorageAllocated ((int) lane.points.size());
        for (auto& p : lane.points)
            points.add (makeArray ({ p.time, (double) p.value }));

        auto* o = new juce::DynamicObject();
        juce::var v (o);
        o->setProperty ("param", lane.param);
        o->setProperty ("points", juce::var (std::move (points)));
        list.add (v);
    }
    return juce::var (std::move (list));
}

std::vector<AutomationLane> automationLanesFromJson (const juce::var& value)
{
    std::vector<AutomationLane> lanes;
    const auto* list = value.getArray();
    if (list == nullptr)
        return lanes;
    for (auto& v : *list)
    {
        const auto param = get (v, "param");
        // The table row supplies the range that values are clamped to, so a lane with an unknown
        // key is dropped whole.
        const auto* row = param.isString() ? findAutomatableParameter (param.toString()) : nullptr;
        if (row == nullptr)
            continue;

        // A damaged value plays as the nearest end of the row's range.
        AutomationLane lane { param.toString(), {} };
        // A lane without usable points is still kept, with an empty list.
        if (const auto* points = get (v, "points").getArray())
            for (auto& p : *points)
                if (isArrayOfAtLeast (p, 2))
                    lane.points.push_back ({ readDouble (p[0], 0.0), (float) clampToRow (*row, readDouble (p[1], 0.0)) });
        // The file may list points in any order, but a lane must be sorted by time.
        sortLanePoints (lane);
        lanes.push_back (std::move (lane));
    }
    return lanes;
}

juce::var songToJson (const Song& song)
{
    auto* o = new juce::DynamicObject();
    juce::var result (o);
    o->setProperty ("version", 2);
    o->setProperty ("bpm", song.bpm);
    o->setProperty ("beatsPerBar", song.beatsPerBar);
    o->setProperty ("bars", song.bars);
    o->setProperty ("loop", song.loop);
    o->setProperty ("loopStart", song.loopStart);
    o->setProperty ("loopEnd", song.loopEnd);

    if (! song.tempos.empty())
    {
        juce::Array<juce::var> tempos;
        for (auto& t : song.tempos)
            tempos.add (makeArray ({ t.beat, t.bpm }));
        o->setProperty ("tempos", juce::var (std::move (tempos)));
    }

    // Without a scale the root is not written either, and reads back as 0.
    if (song.scaleType > 0)
    {
        o->setProperty ("scaleType", song.scaleType);
        o->setProperty ("scaleRoot", song.scaleRoot);
    }

    if (! song.midiLinks.empty())
    {
        juce::Array<juce::var> links;
        for (auto& l : song.midiLinks)
            links.add (makeArray ({ l.cc, l.track, l.param, l.effect }));
        o->setProperty ("midiLinks", juce::var (std::move (links)));
    }

    // Written even when all tracks are empty, because songFromJson takes a missing "tracks" array
    // for the older form.
    juce::Array<juce::var> tracks;
    for (auto& notes : song.notes)
        tracks.add (notesToJson (notes));
    o->setProperty ("tracks", juce::var (std::move (tracks)));

    // Blocks are written only along with patterns, as the reader drops a block whose pattern it
    // does not find.
    if (! song.patterns.empty())
    {
        juce::Array<juce::var> patterns;
        for (auto& p : song.patterns)
            patterns.add (patternToJson (p));
        o->setProperty ("patterns", juce::var (std::move (patterns)));

        juce::Array<juce::var> clips;
        // Every track gets a list, even an empty one, because the position in the outer array is
        // what tells the reader the track.
        for (auto& blocks : song.blocks)
        {
            juce::Array<juce::var> list;
            for (auto& b : blocks)
                list.add (patternBlockToJson (b));
            clips.add (juce::var (std::move (list)));
        }
        o->setProperty ("clips", juce::var (std::move (clips)));
    }

    if (anyClips (song))
    {
        juce::Array<juce::var> audio;
        for (auto& clipsOfTrack : song.audioClips)
        {
            juce::Array<juce::var> list;
            for (auto& c : clipsOfTrack)
                list.add (audioClipToJson (c, song.audioFolder));
            audio.add (juce::var (std::move (list)));
        }
        o->setProperty ("audio", juce::var (std::move (audio)));
    }
    return result;
}

void songFromJson (Song& song, const juce::var& value, const juce::File& audioFolder)
{
    // Starting from a new song means that a key missing in the file cannot leave a setting of the
    // previous song behind.
    song = Song();
    song.audioFolder = audioFolder;

    song.bpm = juce::jlimit (20.0, 400.0, property (value, "bpm", 120.0));
    song.beatsPerBar = juce::jlimit (1, 16, intProperty (value, "beatsPerBar", 4));
    song.bars = juce::jlimit (1, 999, intProperty (value, "bars", 4));

    // The form is told by the presence of "tracks", not by the version number, which is not read
    // here.
    const bool olderForm = get (value, "tracks").getArray() == nullptr;
    // Uses the values already clamped above: 4 bars of 4 beats give 16, the default loop end.
    const double songLength = (double) song.bars * song.beatsPerBar;
    song.loop = boolProperty (value, "loop", olderForm);
    // The older form ignores stored loop positions and spans the whole song; its loop is on unless
    // the file says otherwise.
    song.loopStart = olderForm ? 0.0 : property (value, "loopStart", 0.0);
    song.loopEnd = olderForm ? songLength : property (value, "loopEnd", songLength);

    // The limit comes from the table of scale names, so the stored type is an index into it;
    // anything larger becomes the last scale.
    const int lastScale = scaleTypeNames().size() - 1;
    song.scaleType = juce::jlimit (0, lastScale, intProperty (value, "scaleType", 0));
    song.scaleRoot = juce::jlimit (0, 11, intProperty (value, "scaleRoot", 0));

    // Points are collected as they stand, neither sorted nor clamped; normaliseTempoList then
    // brings the whole list into its normal form.
    if (const auto* tempos = get (value, "tempos").getArray())
        for (auto& t : *tempos)
            if (isArrayOfAtLeast (t, 2))
                song.tempos.push_back ({ readDouble (t[0], 0.0), readDouble (t[1], 0.0) });
    normaliseTempoList (song);

    if (const auto* links = get (value, "midiLinks").getArray())
        for (auto& l : *links)
            if (isArrayOfAtLeast (l, 4))
                song.midiLinks.push_back ({ juce::jlimit (0, 127, readInt (l[0], 0)),
                                            juce::jlimit (-9, 15, readInt (l[1], 0)),
                                            l[2].toString(),
                                            (bool) l[3] });

    if (olderForm)
    {
        // The older form has a single list of notes, which goes to the first track. Returning here
        // leaves the other tracks, the patterns, blocks and clips empty.
        readNoteArray (get (value, "notes"), song.notes[0].edit());
        return;
    }

    forEachTrackElement (get (value, "tracks"), [&] (int t, const juce::var& notes) {
        readNoteArray (notes, song.notes[(size_t) t].edit());
    });

    // This must come before "clips", where a block is kept only if its pattern is already in the
    // song.
    readPatterns (song, get (value, "patterns"));

    forEachTrackElement (get (value, "clips"), [&] (int t, const juce::var& blocks) {
        if (const auto* list = blocks.getArray())
            for (auto& b : *list)
            {
                PatternBlock block;
                if (patternBlockFromJson (b, block) && findPattern (song, block.patternId) != nullptr)
                    song.blocks[(size_t) t].push_back (block);
            }
    });

    forEachTrackElement (get (value, "audio"), [&] (int t, const juce::var& clips) {
        if (const auto* list = clips.getArray())
            for (auto& c : *list)
            {
                // Each element gets a new clip; one that is refused is left out and the remaining
                // clips of the track still load.
                AudioClip clip;
                if (audioClipFromJson (c, audioFolder, clip))
                    song.audioClips[(size_t) t].push_back (std::move (clip));
            }
    });
}

juce::String jsonText (const juce::var& value)
{
    return projectJsonText (value);
}

#include "files/ProjectFile.h"
#include "engine/SoundEngine.h"
#include "engine/synth/WaveFrames.h"
#include "model/EffectParamKeys.h"
#include "model/JsonText.h"
#include "files/LayerJson.h"
#include "files/PluginSongState.h"
#include "model/ProjectText.h"
#include "model/ScaleText.h"
#include "model/SettingRanges.h"
#include "model/Song.h"
#include "model/SongEditing.h"
#include "model/SongJson.h"
#include "model/Tuning.h"
#include "platform/SystemMemory.h"
#include <cmath>
#include <limits>

namespace
{
constexpr int fileVersion = 2;
constexpr int numSlots = SoundEngine::numSlots;

// Slot numbers as the reader will give them: the layers in use by their position in the play
// order, the free slots after them in slot order.
std::array<int, numSlots> slotsAsReadBack (const std::vector<int>& order)
{
    std::array<int, numSlots> mapping;
    mapping.fill (-1);
    int next = 0;
    for (auto slot : order)
        mapping[(size_t) slot] = next++;
    for (auto& m : mapping)
        if (m < 0)
            m = next++;
    return mapping;
}

// "comp_sidechain" names a layer by its slot counted from 1; it follows the layer.
void renumberSidechain (juce::NamedValueSet& values, const std::array<int, numSlots>& mapping)
{
    if (auto* value = values.getVarPointer ("comp_sidechain"))
    {
        const double source = (double) *value;
        const int number = (int) std::lround (source);
        if (number >= 1 && number <= numSlots && (double) number == source)
            *value = (double) (mapping[(size_t) (number - 1)] + 1);
    }
}

juce::var effectsObject (const EffectParams& params, const std::array<int, numSlots>& mapping)
{
    auto* object = new juce::DynamicObject();
    object->getProperties() = effectParamsToVar (params);
    renumberSidechain (object->getProperties(), mapping);
    return juce::var (object);
}

juce::var arrayOf (juce::Array<juce::var> items) { return juce::var (std::move (items)); }

// A MIDI link can only point at a track or a bus; anything else would index past the slots.
bool linkTargetValid (int track) { return track >= -9 && track <= 15; }

// The song object with the MIDI links whose target is outside the tracks and buses left out,
// so that no link reaches the audio thread pointing past them.
juce::var withoutStrayLinks (const juce::var& songObject)
{
    const auto* links = songObject.getProperty ("midiLinks", {}).getArray();
    auto* source = songObject.getDynamicObject();
    if (links == nullptr || source == nullptr)
        return songObject;

    juce::Array<juce::var> kept;
    for (const auto& link : *links)
    {
        const auto* values = link.getArray();
        if (values == nullptr || values->size() < 4)
            continue;
        const double track = (double) values->getReference (1);
        if (std::isfinite (track) && linkTargetValid ((int) std::lround (juce::jlimit (-1.0e6, 1.0e6, track))))
            kept.add (link);
    }

    auto* copy = new juce::DynamicObject();
    for (const auto& property : source->getProperties())
        copy->setProperty (property.name, property.name.toString() == "midiLinks" ? juce::var (kept) : property.value);
    return juce::var (copy);
}

// A bus level or the master volume as its fader offers it: a damaged file's huge value
// would play far beyond full scale, and NaN would silence the whole mix.
float busLevel (const juce::var& v)
{
    return (float) heldInRange (busLevelRange, (double) v);
}

// Reads the older tuning form ("referenceHz", "stepsPerOctave") of files without "tuning".
Tuning olderTuning (const juce::var& root)
{
    Tuning t;
    const double hz = (double) root.getProperty ("referenceHz", 440.0);
    t.baseHz = std::isfinite (hz) ? hz : 440.0;
    const double steps = (double) root.getProperty ("stepsPerOctave", 12.0);
    const int n = std::isfinite (steps) ? (int) std::round (juce::jlimit (-1.0e6, 1.0e6, steps)) : 12;
    t.scale = equalStepsText (n);
    parseScaleText (t);
    return t;
}
} // namespace

juce::StringArray& missingPlugins()
{
    static juce::StringArray list;   // built on first use; C++ makes that thread-safe
    return list;
}

namespace
{
juce::var songFileObject (const SoundEngine& engine, const Tuning& tuning, const Song& song)
{
    const auto order = engine.layerOrder();
    const auto mapping = slotsAsReadBack (order);

    auto* root = new juce::DynamicObject();
    juce::var rootVar (root);
    root->setProperty ("format", "sorvelin-instrument");
    root->setProperty ("version", fileVersion);
    root->setProperty ("tuning", tuningToJson (tuning));

    // The song without its tracks' contents, which travel with their layers; its links name
    // tracks the way the reader will number them.
    Song bare = song;
    for (int t = 0; t < Song::numTracks; ++t)
    {
        bare.notes[(size_t) t].clear();
        bare.blocks[(size_t) t].clear();
        bare.audioClips[(size_t) t].clear();
        bare.lanes[(size_t) t].clear();
    }
    bare.midiLinks.clear();
    for (auto link : song.midiLinks)
    {
        if (! linkTargetValid (link.track))
            continue;
        if (link.track >= 0)
            link.track = mapping[(size_t) link.track];
        bare.midiLinks.push_back (link);
    }
    root->setProperty ("song", songToJson (bare));

    root->setProperty ("masterVolume", (double) engine.masterVolume.load());
    root->setProperty ("masterEffects", effectsObject (engine.masterEffects, mapping));

    juce::Array<juce::var> sends;
    for (int i = 0; i < SoundEngine::numSends; ++i)
    {
        auto send = effectsObject (engine.sends[i], mapping);
        send.getDynamicObject()->setProperty ("level", (double) engine.sendLevels[i].load());
        sends.add (send);
    }
    root->setProperty ("sends", sends);

    juce::Array<juce::var> groups;
    for (int i = 0; i < SoundEngine::numGroups; ++i)
    {
        auto group = effectsObject (engine.groups[i], mapping);
        group.getDynamicObject()->setProperty ("level", (double) engine.groupLevels[i].load());
        group.getDynamicObject()->setProperty ("name", engine.groupNames[i]);
        groups.add (group);
    }
    root->setProperty ("groups", groups);

    juce::Array<juce::var> busPlugins;
    bool anyBusPlugin = false;
    for (int bus = 0; bus < SoundEngine::numBuses; ++bus)
    {
        juce::Array<juce::var> slots;
        for (int s = 0; s < SoundEngine::slotsPerBus; ++s)
        {
            slots.add (pluginSlotToSong (engine.busPlugins[bus][s]));
            anyBusPlugin = anyBusPlugin || ! slots.getLast().isVoid();
        }
        busPlugins.add (arrayOf (slots));
    }
    if (anyBusPlugin)
        root->setProperty ("busPlugins", busPlugins);

    juce::Array<juce::var> layers;
    for (auto slot : order)
    {
        const auto& layer = engine.layer (slot);
        auto object = writeLayerSound (layer);
        auto* o = object.getDynamicObject();

        if (auto* values = o->getProperty ("values").getDynamicObject())
            renumberSidechain (values->getProperties(), mapping);

        const auto track = (size_t) slot;
        o->setProperty ("muted", layer.muted.load());
        o->setProperty ("soloed", layer.soloed.load());
        o->setProperty ("notes", notesToJson (song.notes[track]));

        if (! song.blocks[track].empty())
        {
            juce::Array<juce::var> blocks;
            for (const auto& block : song.blocks[track])
                blocks.add (patternBlockToJson (block));
            o->setProperty ("clips", blocks);
        }

        if (! song.lanes[track].empty())
            o->setProperty ("automation", automationLanesToJson (song.lanes[track]));

        if (! song.audioClips[track].empty())
        {
            juce::Array<juce::var> clips;
            for (const auto& clip : song.audioClips[track])
                clips.add (audioClipToJson (clip, song.audioFolder));
            o->setProperty ("audio", clips);
        }

        layers.add (object);
    }
    root->setProperty ("layers", layers);
    return rootVar;
}
} // namespace

// A guess at the text's size, so that it is built without growing: a note takes about 120
// characters in the multi-line layout, a wave frame about 11,000.
size_t expectedTextSize (const SoundEngine& engine, const Song& song)
{
    size_t size = 1 << 20;
    for (auto slot : engine.layerOrder())
    {
        size += song.notes[(size_t) slot].size() * 128;
        size += (size_t) waveFrameCount (engine.layer (slot).frames) * 11200;
        if (auto sample = engine.layer (slot).sample.load())
            size += (size_t) sample->buffer.getNumSamples() * 6;
    }
    return size;
}

juce::String songFileToJson (const SoundEngine& engine, const Tuning& tuning, const Song& song)
{
    return projectJsonText (songFileObject (engine, tuning, song), expectedTextSize (engine, song));
}

std::string songFileUtf8 (const SoundEngine& engine, const Tuning& tuning, const Song& song)
{
    return projectJsonUtf8 (songFileObject (engine, tuning, song), expectedTextSize (engine, song));
}

TextDigest songFileDigest (const SoundEngine& engine, const Tuning& tuning, const Song& song)
{
    const auto text = songFileUtf8 (engine, tuning, song);
    return digestOfText (text.data(), text.size());
}

bool saveProjectText (const juce::File& file, const SoundEngine& engine, const Tuning& tuning, const Song& song,
                      TextDigest* written)
{
    // The text's lines already end in CR LF, and its strings hold their line breaks escaped.
    const auto text = songFileUtf8 (engine, tuning, song);
    if (! replaceFileWithBytes (file, text.data(), text.size()))
        return false;
    if (written != nullptr)
        *written = digestOfText (text.data(), text.size());
    return true;
}

namespace
{
// The largest project text read (and so the largest the program may come to write for an
// opened project): the framework's strings hold no more.
constexpr size_t largestProjectText = (size_t) std::numeric_limits<int>::max();

// What the program writes of its own for any project, beyond what the file holds: every
// setting of every layer and bus, and up to the most wave frames of every layer.
constexpr size_t ownTextAllowance = (size_t) 16 << 20;

// Reading a project takes its bytes and the values they hold: a few times its size.
constexpr juce::int64 readingTakesTimesTheFile = 4;

// The file's value, or void with `tooLarge` set when the project does not fit: a file the
// memory cannot take now, or one whose text as the program writes it would be larger than
// the program reads (a file of millions of notes written short).
juce::var readProjectRoot (const juce::File& file, bool& tooLarge)
{
    tooLarge = false;
    const auto size = file.getSize();
    const auto available = availableMemoryBytes();
    if ((size_t) size > largestProjectText || (available >= 0 && size * readingTakesTimesTheFile > available))
    {
        tooLarge = true;
        return {};
    }

    try
    {
        size_t textBound = 0;
        auto root = readJsonFile (file, largestProjectText, &textBound);
        if (root.isObject() && textBound + ownTextAllowance > largestProjectText)
        {
            tooLarge = true;
            return {};
        }
        return root;
    }
    catch (const std::bad_alloc&)
    {
        tooLarge = true;
        return {};
    }
}
} // namespace

bool loadSongFile (const juce::File& file, SoundEngine& engine, Tuning& tuning, Song& song, juce::String& error)
{
    // 1 to 4: refuse before anything changes.
    bool tooLarge = false;
    const auto root = readProjectRoot (file, tooLarge);
    if (tooLarge)
    {
        error = "too large to open";
        return false;
    }

    const auto format = root.isObject() ? root.getProperty ("format", {}).toString() : juce::String();
    if (format != "sorvelin-instrument" && format != "synth-instrument")
    {
        error = "not an instrument file";
        return false;
    }

    // Taken as an integer: its whole part counts (and a huge number is simply too new).
    if ((double) root.getProperty ("version", 0) >= (double) (fileVersion + 1))
    {
        error = "made by a newer version";
        return false;
    }

    const auto* layerObjects = root.getProperty ("layers", {}).getArray();
    if (layerObjects == nullptr || layerObjects->isEmpty())
    {
        error = "no layers in the file";
        return false;
    }

    // 5 to 7: the song and the tuning.
    const auto audioFolder = songAudioFolder (file);
    Song loaded;
    if (root.hasProperty ("song"))
        songFromJson (loaded, withoutStrayLinks (root.getProperty ("song", {})), audioFolder);
    else if (root.hasProperty ("sequence"))
        songFromJson (loaded, withoutStrayLinks (root.getProperty ("sequence", {})), juce::File());

    if (root.hasProperty ("tuning"))
        tuningFromJson (tuning, root.getProperty ("tuning", {}));
    else
        tuning = olderTuning (root);

    // 8 to 14: the master, the buses and their plugins.
    engine.masterVolume.store (busLevel (root.getProperty ("masterVolume", 1.0)));

    const EffectParams defaults;
    effectParamsFromVar (engine.masterEffects, effectParamsToVar (defaults));
    if (auto* master = root.getProperty ("masterEffects", {}).getDynamicObject())
        effectParamsFromVar (engine.masterEffects, master->getProperties());

    missingPlugins().clear();
    engine.resetBuses();

    const auto* busPlugins = root.getProperty ("busPlugins", {}).getArray();
    for (int bus = 0; bus < SoundEngine::numBuses; ++bus)
    {
        const auto* slots = busPlugins != nullptr && bus < busPlugins->size() ? busPlugins->getReference (bus).getArray()
                                                                                : nullptr;
        for (int s = 0; s < SoundEngine::slotsPerBus; ++s)
        {
            const juce::var entry = slots != nullptr && s < slots->size() ? slots->getReference (s) : juce::var();
            restorePluginSlotFromSong (engine.busPlugins[bus][s], entry, &missingPlugins());
        }
    }

    if (const auto* groups = root.getProperty ("groups", {}).getArray())
        for (int i = 0; i < juce::jmin (SoundEngine::numGroups, groups->size()); ++i)
            if (auto* group = groups->getReference (i).getDynamicObject())
            {
                effectParamsFromVar (engine.groups[i], group->getProperties());
                engine.groupLevels[i].store (busLevel (group->getProperty ("level")));
                const auto name = group->getProperty ("name").toString();
                if (name.isNotEmpty())
                    engine.groupNames[i] = name;
            }

    if (const auto* sends = root.getProperty ("sends", {}).getArray())
        for (int i = 0; i < juce::jmin (SoundEngine::numSends, sends->size()); ++i)
            if (auto* send = sends->getReference (i).getDynamicObject())
            {
                effectParamsFromVar (engine.sends[i], send->getProperties());
                engine.sendLevels[i].store (busLevel (send->getProperty ("level")));
            }

    // 15 and 16: the layers, in file order into slots 0, 1, 2 ...
    for (auto slot : engine.layerOrder())
        engine.layer (slot).inUse.store (false);

    const auto folder = file.getParentDirectory();
    for (const auto& object : *layerObjects)
    {
        const int slot = engine.addLayer();
        if (slot < 0)
            break;

        auto& layer = engine.layer (slot);
        const auto track = (size_t) slot;
        readLayerSound (object, layer, folder);
        layer.muted.store ((bool) object.getProperty ("muted", false));
        layer.soloed.store ((bool) object.getProperty ("soloed", false));

        const auto notes = object.getProperty ("notes", {});
        if (notes.isArray())
        {
            loaded.notes[track].clear();
            readNoteArray (notes, loaded.notes[track].edit());
        }

        loaded.blocks[track].clear();
        if (const auto* blocks = object.getProperty ("clips", {}).getArray())
            for (const auto& value : *blocks)
            {
                PatternBlock block;
                if (patternBlockFromJson (value, block) && findPattern (loaded, block.patternId) != nullptr)
                    loaded.blocks[track].push_back (block);
            }

        loaded.lanes[track] = automationLanesFromJson (object.getProperty ("automation", {}));

        loaded.audioClips[track].clear();
        if (const auto* clips = object.getProperty ("audio", {}).getArray())
            for (const auto& value : *clips)
            {
                AudioClip clip;
                if (audioClipFromJson (value, audioFolder, clip))
                    loaded.audioClips[track].push_back (std::move (clip));
            }
    }

    song = std::move (loaded);
    return true;
}

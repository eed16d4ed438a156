/*
 * Feeds raw bytes to the program's readers, one entry per input format, and aborts when a result
 * breaks a bound or a checked refusal lacks its expected wording. Callers take an entry from
 * targets() or look it up with findTarget(). JSON and release lists are parsed from memory; the
 * other inputs first go through scratchInput(), because their readers work on files. Project and
 * voice inputs share one long-lived instrument, so what one input leaves in it is there for the
 * next.
 */
#include "tests/fuzz/targets/FuzzTargets.h"
#include "engine/SoundEngine.h"
#include "engine/analysis/PitchDetection.h"
#include "engine/analysis/WaveFrameFile.h"
#include "engine/mix/Layer.h"
#include "files/LayerJson.h"
#include "files/ProjectFile.h"
#include "files/VoiceLibrary.h"
#include "model/AudioFileLoading.h"
#include "model/FileText.h"
#include "model/JsonText.h"
#include "model/LayerParamKeys.h"
#include "model/MidiImport.h"
#include "model/ScalaImport.h"
#include "model/ScaleText.h"
#include "model/SettingRanges.h"
#include "model/SoundFileReader.h"
#include "model/Song.h"
#include "model/Tuning.h"
#include "updater/ReleaseParsing.h"
#include "updater/UpdateDialog.h"
#include "updater/VersionCompare.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz
{
namespace
{
// A finding is reported the way every sanitizer reports one: a message and an abort, which
// libFuzzer keeps as a crashing input and a test shows as a failure.
void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "fuzz target check failed: %s\n", what);
        std::abort();
    }
}

// The folder is created on the first call and reused for the rest of the process. The process id
// in its name keeps fuzzers running side by side from overwriting each other's input.
juce::File scratchFolder()
{
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("sorvelin-fuzz-" + juce::String ((int) ::getpid()));
        f.createDirectory();
        return f;
    }();
    return folder;
}

// Every setting of a layer finite and within its control's range.
void checkSettings (const Layer& layer)
{
    struct Checker
    {
        void visitInt (const char* key, const std::atomic<int>& f) { within (key, (double) f.load()); }
        void visitFloat (const char* key, const std::atomic<float>& f) { within (key, (double) f.load()); }
        void within (const char* key, double v)
        {
            // The limits are narrowed to float because a float setting resting on its limit was
            // rounded the same way. With a highest value of 0.1, a stored 0.1f reads back as about
            // 0.1000000015 and would fail against the double 0.1. A key without a range fails as
            // well.
            const auto* range = settingRange (key);
            check (range != nullptr && std::isfinite (v) && v >= (double) (float) range->lowest
                       && v <= (double) (float) range->highest,
                   key);
        }
    };
    visitLayerParams (layer, Checker {});
}

struct Instrument
{
    // Has to stay declared before the engine: members are built in declaration order and the
    // engine is constructed from this table.
    KeyFrequencyTable keys;
    SoundEngine engine { keys };
    Tuning tuning;
    Song song;
    Instrument() { engine.prepareEngine (48000.0, 256); }

    // A chord through every layer for a few blocks: the output must stay finite.
    void play()
    {
        juce::AudioBuffer<float> out (2, 256);
        juce::MidiBuffer midi;
        for (int key : { 48, 60, 67 })
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
        // Four blocks of 256 frames are 1024 frames, about 21 ms at 48000 Hz. The notes are
        // cleared after the first block so that they start only once.
        for (int block = 0; block < 4; ++block)
        {
            out.clear();
            engine.renderMix (out, 0, 256, midi, -1, nullptr, nullptr);
            midi.clear();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    check (std::isfinite (out.getSample (c, i)), "the instrument plays a finite sound");
        }
    }
};

Instrument& instrument()
{
    static Instrument i;
    return i;
}

int project (const uint8_t* data, size_t size)
{
    auto& p = instrument();
    const auto file = scratchInput ("sorvelin", data, size);
    juce::String error;
    if (loadSongFile (file, p.engine, p.tuning, p.song, error))
    {
        for (auto slot : p.engine.layerOrder())
            checkSettings (p.engine.layer (slot));
        const float master = p.engine.masterVolume.load();
        check (master >= 0.0f && master <= 1.5f, "master volume within its fader");
        p.play();
    }
    else
    {
        check (error == "not an instrument file" || error == "made by a newer version" || error == "no layers in the file"
                   || error == "too large to open",
               "a refused project gives its phrase");
    }
    return 0;
}

// The reader is given the folder rather than the file, so the input has to be on disk before the
// call; it is deleted at the end. Each voice found goes to the same slot, the first in the layer
// order, and its settings are checked before the next one is applied.
int voice (const uint8_t* data, size_t size)
{
    auto& p = instrument();
    const auto file = scratchInput ("voice", data, size);
    std::vector<LibraryVoice> voices;
    readVoiceFile (file.getParentDirectory(), false, voices);
    const int slot = p.engine.layerOrder().front();
    for (const auto& v : voices)
    {
        v.applyToLayer (p.engine.layer (slot));
        checkSettings (p.engine.layer (slot));
    }
    if (! voices.empty())
        p.play();
    file.deleteFile();
    return 0;
}

int midi (const uint8_t* data, size_t size)
{
    const auto file = scratchInput ("mid", data, size);
    std::vector<ImportedTrack> tracks;
    std::vector<TempoPoint> tempo;
    double bpm = 120.0;
    int beats = 4;
    juce::String error;
    if (importMidiFile (file, tracks, bpm, beats, error, tempo))
        for (const auto& t : tracks)
            for (const auto& n : t.notes)
                check (n.pitch >= 0 && n.pitch <= 127 && std::isfinite (n.start) && std::isfinite (n.length), "imported notes are playable");
    return 0;
}

int scala (const uint8_t* data, size_t size)
{
    // Read as the program reads a Scala file.
    const auto text = readTextFile (scratchInput ("scl", data, size), largestScalaFile);
    juce::String description;
    Tuning tuning;
    tuning.scale = importScalaFile (text, description);
    parseScaleText (tuning);
    // The raw text goes to the parser as well, so that it also meets input the import has not
    // shaped.
    tuning.scale = text;
    parseScaleText (tuning);
    return 0;
}

int json (const uint8_t* data, size_t size)
{
    (void) parseJsonUtf8 (reinterpret_cast<const char*> (data), size);
    return 0;
}

// A release server's answer as the update check reads it: a release it takes has a version
// of digits and full stops and an installer of the program's name, and what the windows
// show of it stays a line; a refused answer gives the check's phrase.
int releaseList (const uint8_t* data, size_t size)
{
    juce::String error;
    const auto release = readReleaseList (reinterpret_cast<const char*> (data), size, error);
    if (! release.has_value())
    {
        check (error == noVersionError, "a refused release list gives its phrase");
        return 0;
    }
    // The emptiness test is needed on its own, since containsOnly is true for an empty string.
    check (release->version.isNotEmpty() && release->version.containsOnly ("0123456789."), "a version is digits and full stops");
    check (release->assetName.isEmpty() || release->assetName.startsWith ("Sorvelin-Setup-"), "the installer is the program's");
    check (shownVersion (*release).length() <= 35 && shownAssetName (*release).length() <= 131, "titles and messages are cut");
    check (dialogNotesText (release->notes).length() <= 1504, "the notes are cut");
    (void) compareVersions (release->version, SORVELIN_VERSION);
    return 0;
}

// Each of the sound readers over the same file: whatever they give stays within its bounds.
template <const char* extension>
int sound (const uint8_t* data, size_t size)
{
    const auto file = scratchInput (extension, data, size);
    juce::String error;
    if (auto clip = loadAudioData (file, error))
    {
        check (clip->buffer.getNumChannels() == 2, "a clip has two channels");
        check (clip->buffer.getNumSamples() <= (int) (clip->sampleRate * maxAudioFileSeconds) + 1, "a clip is at most 900 s");
        // The product is taken in 64 bits: a file of 200000 bytes already allows 3276800000
        // samples, more than an int holds. The floor of 1 gives an empty input a bound of 16384
        // instead of 0.
        check ((juce::int64) clip->buffer.getNumSamples() <= std::max<juce::int64> (file.getSize(), 1) * 16384, "a clip is what its bytes hold");
    }
    else
    {
        check (error.contains (file.getFileName()), "a refused clip names its file");
    }
    (void) readSingleCycleFile (file);
    error = {};
    (void) loadMonoForPitch (file, error);
    if (auto sample = loadSampleFile (file.getFullPathName(), 261.63))
        check (sample->buffer.getNumSamples() <= (int) (sample->sampleRate * 30.0) + 1, "a layer sample is at most 30 s");
    return 0;
}

// Named arrays, because a string literal cannot be a template argument. The value is the file
// extension, so the target called sound-aiff writes input.aif.
constexpr char wav[] = "wav", aiff[] = "aif", flac[] = "flac", ogg[] = "ogg", mp3[] = "mp3", m4a[] = "m4a";
} // namespace

const std::vector<Target>& targets()
{
    static const std::vector<Target> list {
        { "project", project }, { "voice", voice }, { "midi", midi }, { "scala", scala }, { "json", json },
        { "release-list", releaseList },
        { "sound-wav", sound<wav> }, { "sound-aiff", sound<aiff> }, { "sound-flac", sound<flac> },
        { "sound-ogg", sound<ogg> }, { "sound-mp3", sound<mp3> }, { "sound-m4a", sound<m4a> },
    };
    return list;
}

// The result points into the static list and stays valid while the process runs; null means no
// target has exactly that name.
const Target* findTarget (const juce::String& name)
{
    for (const auto& t : targets())
        if (name == t.name)
            return &t;
    return nullptr;
}

// Each extension has one fixed file name, so a new input replaces the one before it and a caller
// must be done with the earlier file. An empty input leaves no file at all, since replaceWithData
// deletes the target when given zero bytes.
juce::File scratchInput (const juce::String& extension, const uint8_t* data, size_t size)
{
    const auto file = scratchFolder().getChildFile ("input." + extension);
    file.replaceWithData (data, size);
    return file;
}
} // namespace fuzz

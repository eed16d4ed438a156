/*
 * Turns a MIDI file into a new song and a fresh set of engine layers. The file is parsed first, so
 * a failed import returns before the engine or the song is touched. After that the old layers are
 * released, each track takes a slot and gets a sound, and its notes go into the song under the
 * same slot number. A sound comes from a built-in library voice of the same program, or else from
 * a small table of waveforms and envelopes. The song is built aside and replaces the caller's at
 * the end.
 */
#include "files/MidiImportApply.h"
#include "engine/SoundEngine.h"
#include "engine/synth/WaveFrames.h"
#include "files/VoiceLibrary.h"
#include "model/LayerParamKeys.h"
#include "model/TempoMap.h"
#include "model/WaveShapes.h"
#include <algorithm>
#include <cmath>

namespace
{
struct FamilySound
{
    WaveFrame (*frame)();
    bool smoothed;
    float attack, decay, sustain, release;
    // Settings by key, applied last, so a "cutoff" or "unison" here replaces the general value set
    // before it.
    std::vector<std::pair<const char*, double>> further;
};

// The sound of each General MIDI family (program / 8) when the library has no voice for it.
const FamilySound& familySound (int family)
{
    static const std::vector<FamilySound> families {
        { makeSawFrame, true, 0.002f, 1.2f, 0.25f, 0.4f, { { "cutoff", 3500 } } },
        { makeSineFrame, false, 0.001f, 0.8f, 0.0f, 0.6f, {} },
        { makeSquareFrame, false, 0.01f, 0.1f, 0.9f, 0.08f, { { "cutoff", 4000 } } },
        { makeSawFrame, false, 0.002f, 0.6f, 0.2f, 0.2f, { { "cutoff", 2500 }, { "filterenv", 2 }, { "fdecay", 0.3 } } },
        { makeSawFrame, false, 0.003f, 0.3f, 0.6f, 0.1f, { { "cutoff", 900 } } },
        { makeSawFrame, false, 0.25f, 0.4f, 0.85f, 0.6f, { { "cutoff", 3000 }, { "unison", 3 }, { "detune", 12 }, { "spread", 0.8 } } },
        { makeSawFrame, false, 0.25f, 0.4f, 0.85f, 0.6f, { { "cutoff", 3000 }, { "unison", 3 }, { "detune", 12 }, { "spread", 0.8 } } },
        { makeSawFrame, false, 0.05f, 0.2f, 0.75f, 0.15f,
          { { "cutoff", 1500 }, { "filterenv", 2.5 }, { "fattack", 0.06 }, { "fdecay", 0.3 }, { "fsustain", 0.4 } } },
        { makeTriangleFrame, false, 0.04f, 0.2f, 0.85f, 0.15f, { { "vibamount", 15 } } },
        { makeTriangleFrame, false, 0.04f, 0.2f, 0.85f, 0.15f, { { "vibamount", 15 } } },
        { makeSquareFrame, false, 0.005f, 0.2f, 0.8f, 0.12f, { { "cutoff", 5000 } } },
        { makeSawFrame, false, 0.5f, 0.5f, 0.8f, 1.0f, { { "cutoff", 2200 }, { "unison", 5 }, { "detune", 18 }, { "spread", 1 } } },
        { makeTriangleFrame, false, 0.005f, 0.4f, 0.5f, 0.3f, {} },
    };
    // The table has 13 rows for 16 possible families, so families 12 to 15 (programs 96 to 127)
    // share the last row.
    return families[(size_t) juce::jlimit (0, 12, family)];
}
} // namespace

void voiceForMidiProgram (Layer& layer, int program, bool drums, const std::vector<LibraryVoice>& library)
{
    if (! drums)
        for (const auto& voice : library)
            if (voice.builtIn && voice.gm == program)
            {
                // Keeps the track's name on the layer, whatever name the voice brings.
                const auto name = layer.name;
                voice.applyToLayer (layer);
                layer.name = name;
                setLayerParam (layer, "midiprogram", program);
                setLayerParam (layer, "mididrums", 0);
                return;
            }

    // Starting values for a layer without a library voice; the drum branch and the family rows
    // override some of them.
    setLayerParam (layer, "filter", 1);
    setLayerParam (layer, "cutoff", 6000);
    setLayerParam (layer, "unison", 1);

    if (drums)
    {
        setLayerParam (layer, "source", 2);
        setLayerParam (layer, "filter", 0);
        setLayerParam (layer, "volume", 0.7);
        return;
    }

    // Program 33 gives family 4, the fifth row: a saw with its cutoff lowered from 6000 to 900.
    const auto& sound = familySound (juce::jlimit (0, 127, program) / 8);
    auto frame = sound.frame();
    if (sound.smoothed)
        frame = smoothFrame (frame);
    makeWaveFrames (layer.frames, std::vector<float> (frame.begin(), frame.end()));

    setLayerParam (layer, "attack", sound.attack);
    setLayerParam (layer, "decay", sound.decay);
    setLayerParam (layer, "sustain", sound.sustain);
    setLayerParam (layer, "release", sound.release);
    for (const auto& [key, value] : sound.further)
        setLayerParam (layer, key, value);
}

bool applyImportedMidi (const juce::File& file, SoundEngine& engine, Song& song, juce::String& error,
                        MidiImportResult& result, const std::vector<LibraryVoice>* library)
{
    std::vector<ImportedTrack> tracks;
    double bpm = 0.0;
    int beatsPerBar = 4;
    std::vector<TempoPoint> tempoPoints;
    if (! importMidiFile (file, tracks, bpm, beatsPerBar, error, tempoPoints))
        return false;

    const int dropped = juce::jmax (0, (int) tracks.size() - SoundEngine::numSlots);
    if (dropped > 0)
        tracks.resize ((size_t) SoundEngine::numSlots);

    // Releases the old layers so that addLayer can hand their slots to the tracks.
    for (auto slot : engine.layerOrder())
        engine.layer (slot).inUse.store (false);

    Song imported;
    imported.bpm = bpm > 0.0 ? bpm : 120.0;
    imported.tempos = tempoPoints;
    normaliseTempoList (imported);
    imported.beatsPerBar = beatsPerBar;

    // Declared outside the branch because `library` may point to it until the last track has its
    // voice.
    std::vector<LibraryVoice> loaded;
    if (library == nullptr)
    {
        loaded = loadVoiceLibrary();
        library = &loaded;
    }

    result = {};
    result.fileSetTempo = bpm > 0.0;
    double latestEnd = 0.0;

    for (auto& track : tracks)
    {
        const int slot = engine.addLayer();
        if (slot < 0)
            break;

        auto& layer = engine.layer (slot);
        layer.name = track.name;
        // Set here because the fallback sounds in voiceForMidiProgram do not write these two
        // themselves.
        setLayerParam (layer, "midiprogram", track.program);
        setLayerParam (layer, "mididrums", track.drums ? 1 : 0);
        voiceForMidiProgram (layer, track.program, track.drums, *library);

        // Must run before the notes are moved into the song below.
        for (const auto& note : track.notes)
            latestEnd = juce::jmax (latestEnd, note.start + note.length);
        if (result.firstSlot < 0)
        {
            result.firstSlot = slot;
            if (! track.notes.empty())
                result.firstPitch = track.notes.front().pitch;
        }
        imported.notes[(size_t) slot] = std::move (track.notes);
    }

    // Rounds up to whole bars: in 4/4 an end at beat 16.5 gives 5 bars. The tiny subtraction keeps
    // an end a hair past beat 16 at 4 bars. A file without notes still gets one bar.
    imported.bars = (int) juce::jlimit (1.0, 999.0, std::ceil (latestEnd / imported.beatsPerBar - 1.0e-9));
    imported.loopEnd = imported.bars * imported.beatsPerBar;
    song = std::move (imported);

    // Also filled on success when tracks were dropped (20 tracks for 16 slots reports 4), so only
    // the return value tells failure.
    error = dropped > 0 ? juce::String (dropped) + " more instruments than the " + juce::String (SoundEngine::numSlots)
                              + " layers were left out"
                        : juce::String();
    return true;
}

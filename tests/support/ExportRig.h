#pragma once
#include "engine/export/ExportRender.h"
#include "engine/playback/SongPlayer.h"
#include "engine/SoundEngine.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "model/KeyFrequencyTable.h"
#include <array>
#include <memory>

// A main component as far as an export needs one: an engine, a song player, the engine
// lock and the per-track MIDI, rendering without a window. `Base` is the host interface
// it serves (the export's, or the export menu's).
template <typename Base = ExportHost>
struct ExportRigFor : Base
{
    KeyFrequencyTable keys;
    std::unique_ptr<SoundEngine> engine = std::make_unique<SoundEngine> (keys);
    SongPlayer player;
    juce::SpinLock lock;
    std::array<juce::MidiBuffer, 16> midi;
    Song song;
    double rate;
    bool interactive = false;
    int published = 0, refreshed = 0;

    explicit ExportRigFor (double sampleRate = 48000.0, bool quietSendsCAndD = true) : rate (sampleRate)
    {
        engine->prepareEngine (rate, 4096);
        // Sends C and D (modulation and the Spool's hiss) off, so silence is exact;
        // A keeps its reverb and B its echo.
        if (quietSendsCAndD)
        {
            const EffectParams quiet;
            copyEffectParams (quiet, engine->sends[2]);
            copyEffectParams (quiet, engine->sends[3]);
        }
        for (auto& m : midi)
            m.ensureSize (12296);
    }

    // A layer playing a 220 Hz tone from `beat` for `beats` beats; its slot.
    int addTone (double beat, double beats, int slot = -1)
    {
        if (slot < 0)
            slot = engine->addLayer();
        song.notes[(size_t) slot].push_back ({ 57, beat, beats, 0.8f, false });
        return slot;
    }

    Song& editedSong() override { return song; }
    SongPlayer& songPlayer() override { return player; }
    SoundEngine& soundEngine() override { return *engine; }
    juce::SpinLock& engineLock() override { return lock; }
    double deviceSampleRate() const override { return rate; }
    juce::MidiBuffer* trackMidi() override { return midi.data(); }
    bool isInteractive() const override { return interactive; }
    void publishSong() override { ++published; }
    void refreshTransport() override { ++refreshed; }
};

// Without a window: a windowed export would start nothing.
struct ExportRig : ExportRigFor<ExportHost>
{
    using ExportRigFor::ExportRigFor;
    void launchExportJob (std::vector<ExportTarget>, ExportPlayerState) override {}
};

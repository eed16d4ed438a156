/*
 * Takes a snapshot of the engine's slots for MIDI export: array index equals slot number, and any
 * nonzero drum setting becomes true.
 */
#include "files/MidiExportLayers.h"
#include "engine/SoundEngine.h"

std::array<MidiExportLayer, 16> midiExportLayersOf (const SoundEngine& engine)
{
    std::array<MidiExportLayer, 16> layers;
    for (int slot = 0; slot < 16; ++slot)
    {
        const auto& layer = engine.layer (slot);
        layers[(size_t) slot] = { layer.name, layer.midiProgram.load(), layer.midiDrums.load() != 0 };
    }
    return layers;
}

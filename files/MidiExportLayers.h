#pragma once
#include "model/MidiExport.h"

class SoundEngine;

// The name, "midiprogram" and "mididrums" of each of the engine's 16 slots. Message thread.
std::array<MidiExportLayer, 16> midiExportLayersOf (const SoundEngine& engine);

#pragma once
#include <juce_core/juce_core.h>

// The Spool's settings for one block, copied from the chain's settings record at the
// start of every block. The defaults are those of a fresh set (used before the first
// block and by the presets for the fields a preset leaves alone).
struct SpoolParams
{
    int mode = 0;            // 1 tape loop, any other value chop
    bool sync = true;        // chop: slices follow the song tempo
    int division = 2;        // chop: beat division index
    float sliceMs = 150.0f;  // chop: slice length when not in time
    float chance = 0.3f;
    float repeats = 0.5f;
    float shuffle = 0.3f;
    float reverse = 0.2f;
    float octave = 0.15f;
    float warp = 0.0f;
    float length = 2.0f;     // seconds: tape-loop length or chop window
    float speed = 1.0f;
    float input = 0.0f;      // dB
    float feedback = 0.85f;
    float wear = 0.3f;
    float drive = 0.25f;
    float wow = 0.4f;        // percent
    float wowRate = 0.6f;    // Hz
    float flutter = 0.1f;    // percent
    float tension = 0.1f;
    float damage = 0.15f;
    float splice = 0.3f;
    float hiss = 0.2f;
    float gap = 1.0f;
    float width = 0.2f;
    float mix = 0.5f;
    float output = 0.0f;     // dB
    bool hold = false;
};

// The names of the Spool's twelve presets, in menu order: seven chop presets, then
// five tape-loop presets.
const juce::StringArray& spoolPresetNames();

// The settings of a preset (index limited to 0 ... 11).
SpoolParams spoolPresetParams (int index);

// The chop slice divisions of "In time" (index limited to 0 ... 5).
const char* spoolDivisionName (int index) noexcept;
double spoolDivisionBeats (int index) noexcept;

#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include "engine/synth/DrumSound.h"
#include "engine/effects/EffectChain.h"
#include "engine/synth/LayerSynth.h"
#include "engine/SampleFifo.h"
#include "engine/SharedSnapshot.h"
#include "engine/synth/WaveFrames.h"
#include "model/KeyFrequencyTable.h"
#include "model/LayerSettings.h"
#include "model/SampleData.h"
#include "plugins/PluginSlot.h"

class SoundEngine;
class SongPlayer;

// One of the engine's 16 slots and, at the same time, the sound of one track of the
// song (track i plays slot i). Its 135 keyed settings are the LayerSettings it is
// made of (so the layer settings by key apply to it directly); beside them it holds
// its sound material, its synthesiser, its effect chain over `effects`, its plugin
// slots, its mixer state and its render buffer.
//
// A layer is large and lives in place for the engine's whole life: it is allocated by
// itself and never copied or moved.
struct Layer : LayerSettings
{
    explicit Layer (const KeyFrequencyTable& keyFrequencies);

    juce::String name;
    SharedSnapshot<WaveFrames> frames;
    SharedSnapshot<SampleData> sample;

    // The on-screen wheels' values, added to the MIDI ones by the synthesiser.
    std::atomic<float> pitchBend { 0.0f };
    std::atomic<float> modWheel { 0.0f };

    LayerSynth synth;
    EffectChain chain;

    SampleFifo scopeFeed;              // mono feed of the processed signal
    std::atomic<float> peak { 0.0f };  // meter of the last chunk
    std::atomic<float> rms { 0.0f };

    std::atomic<bool> inUse { false };
    std::atomic<bool> muted { false };
    std::atomic<bool> soloed { false };

    // Requests from the message thread, carried out once by the audio thread at the
    // start of the next block that renders the layer.
    std::atomic<bool> clearVoicesRequest { false };
    std::atomic<bool> resetChainRequest { false };

    std::array<DrumEdit, 128> drumEdits {};

    juce::AudioBuffer<float> buffer;   // 2 channels x the engine's block size once prepared

    // The gains the layer's last chunk ended on, into its destination and its four
    // sends, so that the next chunk ramps from them to its own instead of stepping.
    // Render thread only; while gainsKnown is false the next chunk starts at its own.
    struct MixGains
    {
        float left = 0.0f, right = 0.0f;
        float sends[2][4] {};   // left and right gain into each send
    };
    MixGains lastGains;
    bool gainsKnown = false;

    PluginSlot instrument;             // replaces the synthesiser while it holds an instance
    PluginSlot effectSlots[4];         // run after the chain

    Layer (const Layer&) = delete;
    Layer& operator= (const Layer&) = delete;
};

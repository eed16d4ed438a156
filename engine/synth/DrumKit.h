#pragma once
#include <memory>
#include <span>
#include "engine/synth/DrumSound.h"

class LayerSynth;

// Kit presets, numbered as the layer's "drumkit" setting: 0 Standard, 1 Electronic,
// 2 Tight, 3 Lo-fi, 4 Big room. Any other number gives the Standard kit.
DrumKit makeDrumKit (int kitNumber);

// The preset with the user's per-key edits applied (neutral edits leave a key as the
// preset has it).
DrumKit applyDrumEdits (int kitNumber, std::span<const DrumEdit, 128> edits);

// Builds the layer's kit from its preset number and edits and publishes it to the
// layer's synthesiser, which plays it from its next block. Message thread.
void buildDrumKit (LayerSynth& synth, int kitNumber, std::span<const DrumEdit, 128> edits);

// Multiplies the body, partial and noise decays and the hold of every key.
void scaleDrumTimes (DrumKit& kit, float factor) noexcept;

// The Standard kit, built once on first use and kept for the life of the program;
// what a layer plays until its own kit is published.
const std::shared_ptr<const DrumKit>& standardDrumKit();

// The five kit names, in kit-number order.
const juce::StringArray& drumKitNames();

// The 41 keys that the drum kit editor shows as rows, in its order.
const std::vector<int>& drumKeyOrder();

#pragma once
#include <juce_core/juce_core.h>
#include <memory>
#include "model/WaveSet.h"
#include "model/SampleData.h"

struct Layer;

// A layer's sound as a JSON object (juce::var): its name, settings by key, wave frames, drum
// edits, sample and plugins. Project and instrument files add the layer's track after it;
// voice files hold it alone. Raw blocks (frames, sample data) are 32-bit little-endian floats
// in the framework's memory-block text form ("<byte count>.<six-bit text>").

// The sound part of the layer as a new object, keys in a fixed order. Message thread.
juce::var writeLayerSound (const Layer& layer);

// Applies the sound part to the layer. Malformed parts are skipped one by one; nothing
// makes it fail. A sample's "file" is read only from a regular file inside `baseFolder`
// (fileInFolder: no full path, no "..", no link that leads out). Plugin problems are added
// to missingPlugins(). Message thread, while the audio thread may play the layer.
void readLayerSound (const juce::var& object, Layer& layer, const juce::File& baseFolder);

// Restores "instrumentPlugin" and "pluginEffects" into the layer's five plugin slots (each
// one replaced; an absent or null entry empties its slot), adding one problem text per
// plugin that did not open to `problems` when it is given.
void readLayerPlugins (const juce::var& object, Layer& layer, juce::StringArray* problems);

// Decodes the framework's memory-block text form, or else standard Base64. A memory-block
// text whose characters do not match its byte count (truncated, padded, or a negative or
// absurd count) is refused rather than filled up with zeros. True on success.
bool decodeBase64Block (const juce::String& text, juce::MemoryBlock& block);

// One wave frame to its text ("8192." and the text of its 8192 bytes) and back; decoding
// succeeds only for exactly 8192 bytes and leaves the frame untouched otherwise.
juce::String encodeWaveFrame (const WaveFrame& frame);
bool decodeWaveFrame (const juce::String& text, WaveFrame& frame);

// Loads a sound file as a layer sample: at most its first 30 seconds, the channels averaged
// into one, its own rate, the root frequency given, named after the file. Null when no reader
// opens it or it holds fewer than 4 frames. Message thread.
std::shared_ptr<SampleData> loadSampleFile (const juce::String& path, double rootHz);

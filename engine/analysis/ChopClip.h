#pragma once
#include <juce_core/juce_core.h>
#include <vector>
#include "model/Song.h"

class SoundEngine;
class KeyFrequencyTable;

// Chopping an audio clip into slices on a new track: a new layer plays the clip's sound
// as a sliced sample, slice k on key 48 + k, and its track gets one note per slice at the
// time that slice had in the clip, so the track plays the clip back as notes.

// What chopping needs of the main component. Message thread.
class ChopHost
{
public:
    virtual ~ChopHost() = default;

    virtual Song& editedSong() = 0;
    virtual SoundEngine& soundEngine() = 0;
    virtual const KeyFrequencyTable& keyFrequencies() = 0;
    virtual bool isInteractive() const = 0;
    virtual void showWarning (const juce::String& title, const juce::String& text) = 0;
    // Copies the song onto the undo stack before the change.
    virtual void pushSongUndo() = 0;
    // After the change: publish the song, rebuild the layer list, make the slot the
    // edited layer, refresh the transport and repaint.
    virtual void choppedOntoLayer (int slot) = 0;
};

// Chop modes.
enum ChopMode
{
    chopAtHits = 0,
    chopIntoEight = 1,
    chopIntoSixteen = 2
};

// The slice starts of `n` samples of material: its hits (mode 0), or 8 (mode 1) or 16
// (any other mode) equal parts; at most 64 entries, the first always 0.
std::vector<int> chopSliceStarts (const std::vector<float>& material, double sampleRate, int mode);

// The new layer's name: the clip file's base name (after the last folder separator,
// before the last dot), cut to 24 characters, then " slices".
juce::String chopLayerName (const juce::String& clipPath);

// Chops clip `clipIndex` of `track` onto a new layer and track; true when one was made.
// Refused (false, nothing changed) for a bad track or clip, a clip without its sound, a
// part shorter than 50 ms, or when 16 layers are active ("No room" in the window).
bool chopClipToTrack (ChopHost& host, int track, int clipIndex, int mode);

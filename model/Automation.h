#pragma once
#include "model/LayerSettings.h"
#include "model/Song.h"
#include <cstddef>

// One setting that automation lanes may change.
struct AutomatableParameter
{
    juce::String key;     // the setting key
    juce::String name;    // shown to the user
    double min = 0.0;
    double max = 1.0;
    bool logScale = false; // the lane editor places values logarithmically
    bool stepped = false;  // values hold from point to point
    bool effect = false;   // the key is a setting of the track's effect chain
};

// The 28 automatable settings, in menu order (built once, on first use).
const std::vector<AutomatableParameter>& automatableParameters();

// The row of the song's tempo lane, key "@tempo".
const AutomatableParameter& tempoRow();

// "@tempo" gives the tempo row; any other key the first row with exactly that key; else nullptr.
// audio thread (after the table was built)
const AutomatableParameter* findAutomatableParameter (const juce::String& key) noexcept;

// The lane's value at a time in beats: the first or last value outside its points,
// the previous point's value when stepped, else linear between points; 0 without points.
// The points are found by binary search. audio thread
float laneValueAt (const AutomationLane& lane, double time, bool stepped) noexcept;

// A value kept inside the row's range (NaN becomes the row's minimum).
double clampToRow (const AutomatableParameter& row, double value) noexcept;

// A lane whose key has been resolved to its row and to the setting it moves in a
// layer's settings, so that applying it each block compares no key.
struct LaneTarget
{
    const AutomationLane* lane = nullptr;
    const AutomatableParameter* row = nullptr;
    std::ptrdiff_t offset = 0;   // of the setting's atomic inside a LayerSettings
    bool isInt = false;
};

// Resolves a lane with points whose key names an automatable setting of a layer (its
// effect chain's for an effect row); false for any other lane. The target refers to the
// lane, which must outlive it. No allocation: audio thread and message thread.
bool resolveLaneTarget (const AutomationLane& lane, LaneTarget& target) noexcept;

// Stores the lane's value at the beat, kept inside the row's range, into the setting of
// the layer. audio thread
void applyLaneTarget (const LaneTarget& target, LayerSettings& layer, double beat) noexcept;

// Sorts the points by time; points at equal times keep their order.
void sortLanePoints (AutomationLane& lane);

// The lane editor's mapping between a height (0 bottom .. 1 top) and a value of the row:
// a stepped switch (max at most 1) gives 0 or 1, a logarithmic row min * (max/min)^h,
// any other row min + (max - min) * h. The inverse is clamped to 0..1 (values below min
// are drawn at the bottom).
double laneValueForHeight (const AutomatableParameter& row, double height) noexcept;
double laneHeightForValue (const AutomatableParameter& row, double value) noexcept;

// Adds a point to the track's lane of the key (making the lane when missing), the value
// clamped to the row's range, and keeps the lane sorted. False when the key is not automatable.
bool addAutomationPoint (Song& song, int track, const juce::String& key, double time, float value);

// The song's tempo shown as a lane: (0, bpm), then one point per tempo point.
AutomationLane tempoLaneOf (const Song& song);

// Commits an edited tempo lane: its first point (after sorting) becomes the song's bpm
// (clamped 20..400), the later ones its tempo points, which are then normalised.
// A lane without points keeps the song's tempo and removes every tempo point.
void storeTempoLane (Song& song, const AutomationLane& tempoLane);

#pragma once
#include <juce_core/juce_core.h>
#include <array>
#include <memory>
#include <vector>
#include "pages/ControlBinding.h"

struct MidiLink;
class SoundEngine;

// The song's MIDI controller links resolved for playing: one entry per controller number
// with its target (a layer slot, or the complement of a bus index), its setting key
// (empty: not linked), whether the key is an effect setting, and the setting's value for
// each of the 128 controller values, taken from the linked knob's range and skew.
struct MidiLinkTable
{
    struct Entry
    {
        int target = 0;
        juce::String key;
        bool effect = false;
        std::array<double, 128> values {};
    };
    std::array<Entry, 128> entries;
};

// A table of the links whose knob is found among the bindings: a bus binding for a bus
// target; for a layer, a binding on page 1 or 2 for an effect link, on page 0 otherwise.
std::shared_ptr<const MidiLinkTable> buildMidiLinkTable (const std::vector<MidiLink>& links,
                                                         const std::vector<std::unique_ptr<ControlBinding>>& bindings);

// One controller message through the table (number and value masked to 0..127): the linked
// setting of the layer or bus takes the entry's value. False, changing nothing, when the
// controller has no link. Writes single atomics only, so any thread may call it.
bool applyLinkedController (const MidiLinkTable& table, int controller, int value, SoundEngine& engine) noexcept;

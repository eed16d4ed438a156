#pragma once
#include "pages/ControlBindings.h"

// One knob of a page's table: its setting, caption, range, step and skew midpoint (0: linear).
struct KnobSpec
{
    const char* key;
    const char* label;
    double minimum, maximum, step, midpoint;
};

// Adds the knobs to the group in the order given.
inline void addKnobs (ControlBindings& bindings, KnobGroup& group, std::initializer_list<KnobSpec> knobs)
{
    for (const auto& k : knobs)
        bindings.makeKnob (group, k.key, k.label, k.minimum, k.maximum, k.step, k.midpoint);
}

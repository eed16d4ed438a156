/*
 * Builds the Voice page in one pass: a group heading is made, its choice control if it has one,
 * then its knobs, all through the bindings passed in. The knob ranges stand in the calls as small
 * tables, so a new knob is one more entry in a list. When the Pitch knobs exist, a last loop finds
 * them again by key and attaches their tooltips. That loop has to stay after the groups, because a
 * key that is not bound yet is skipped without a message.
 */
#include "pages/VoicePage.h"

namespace
{
// One knob of a group. The key is the name by which the binding is found again, the label is the
// text shown. The numbers go to makeKnob in this order: for the cutoff, lowest 20, highest 20000,
// step 1, midpoint 1000.
struct KnobSpec
{
    const char* key;
    const char* label;
    double minimum, maximum, step, midpoint;
};

// Makes the knobs in list order, all in the one group. The list is read during the call only, so a
// temporary one is fine.
void addKnobs (ControlBindings& bindings, KnobGroup& group, std::initializer_list<KnobSpec> knobs)
{
    for (const auto& k : knobs)
        bindings.makeKnob (group, k.key, k.label, k.minimum, k.maximum, k.step, k.midpoint);
}

// The tooltip of an already built knob, and whether a double-click sends that knob to 0.
struct PitchTip
{
    const char* key;
    const char* tooltip;
    bool backToZero;
};

// The keys must match those in the Pitch group below, as the lookup is by this text. backToZero
// and the words "Double-click: 0" go together, so change both or neither. The vibrato rate has it
// false: its range starts at 0.1, so 0 is no value it can take.
constexpr PitchTip pitchTips[] = {
    { "semitones", "Every note on this layer this many semitones up or down (12 is an octave). Double-click: 0", true },
    { "finetune", "Every note on this layer a little up or down, in cents (100 is a semitone). Double-click: 0", true },
    { "bendrange", "How far the Bend wheel (bottom left, or a MIDI keyboard's) moves the pitch, in semitones", false },
    { "vibrate", "How fast the vibrato wobbles, in Hz", false },
    { "vibamount", "How wide the vibrato is on every note, in cents (100 is a semitone). 0: none. Double-click: 0", true },
    { "vibdepth", "How much wider the vibrato gets with the Mod wheel (bottom left) all the way up, in cents", false },
    { "vibdelay", "Seconds a note plays straight before its vibrato comes in (then it fades in over as long again): "
                  "the late vibrato of chip leads and singers. 0: from the start. Double-click: 0", true },
    { "glide", "Glide, in seconds: a note played while another is still held slides there from it, as one voice "
               "(808 and 303 slides: let the notes overlap). 0: off, every note on its own. Double-click: 0", true },
};
} // namespace

void buildVoicePage (ControlBindings& b)
{
    addKnobs (b, b.addGroupHeading (0, 0, "Output"),
              { { "gainin", "Gain in", 0, 4, 0.01, 1 }, { "volume", "Volume out", 0, 1, 0.001, 0 }, { "pan", "Pan", -1, 1, 0.01, 0 } });
    addKnobs (b, b.addGroupHeading (0, 0, "Envelope"),
              { { "attack", "Attack", 0.001, 5, 0.001, 0.2 }, { "decay", "Decay", 0.001, 5, 0.001, 0.3 },
                { "sustain", "Sustain", 0, 1, 0.001, 0 }, { "release", "Release", 0.001, 8, 0.001, 0.4 } });
    // The group is kept in a reference because two calls fill it: first the type choice, then the
    // seven knobs.
    auto& filter = b.addGroupHeading (0, 0, "Filter");
    b.addChoiceControl (filter, "filter", "Type", { "Off", "Low pass", "Band pass", "High pass" });
    addKnobs (b, filter,
              { { "cutoff", "Cutoff", 20, 20000, 1, 1000 }, { "resonance", "Resonance", 0, 1, 0.001, 0 },
                { "filterenv", "Env amount", -8, 8, 0.01, 0 }, { "fattack", "Attack", 0.001, 5, 0.001, 0.2 },
                { "fdecay", "Decay", 0.001, 5, 0.001, 0.3 }, { "fsustain", "Sustain", 0, 1, 0.001, 0 },
                { "frelease", "Release", 0.001, 8, 0.001, 0.4 } });
    addKnobs (b, b.addGroupHeading (0, 1, "Unison"),
              { { "unison", "Voices", 1, 7, 1, 0 }, { "detune", "Detune", 0, 100, 0.1, 0 }, { "spread", "Spread", 0, 1, 0.01, 0 } });
    addKnobs (b, b.addGroupHeading (0, 1, "Key and velocity range"),
              { { "keylow", "Key low", 0, 127, 1, 0 }, { "keyhigh", "Key high", 0, 127, 1, 0 },
                { "vellow", "Vel low", 1, 127, 1, 0 }, { "velhigh", "Vel high", 1, 127, 1, 0 } });
    auto& source = b.addGroupHeading (0, 1, "Wavetable and sample");
    b.addChoiceControl (source, "source", "Plays", { "Wave", "Sample", "Drum kit" });
    addKnobs (b, source,
              { { "morph", "Morph from", 0, 1, 0.001, 0 }, { "morphend", "Morph to", 0, 1, 0.001, 0 },
                { "morphtime", "Morph time", 0.01, 30, 0.01, 2 }, { "noisemix", "Noise", 0, 1, 0.01, 0 } });
    addKnobs (b, b.addGroupHeading (0, 1, "Pitch"),
              { { "semitones", "Semitones", -48, 48, 1, 0 }, { "finetune", "Fine", -100, 100, 0.1, 0 },
                { "bendrange", "Bend range", 0, 24, 0.1, 0 }, { "vibrate", "Vib rate", 0.1, 12, 0.01, 0 },
                { "vibamount", "Vib depth", 0, 200, 0.1, 0 }, { "vibdepth", "Wheel vib", 0, 200, 0.1, 0 },
                { "vibdelay", "Vib delay", 0, 2, 0.001, 0.2 }, { "glide", "Glide", 0, 2, 0.001, 0.15 } });

    // An entry is passed over when its key has no binding or the binding has no slider, as a
    // choice control may not have one.
    for (const auto& tip : pitchTips)
        if (auto* binding = b.find (tip.key); binding != nullptr && binding->slider != nullptr)
        {
            binding->slider->setTooltip (tip.tooltip);
            // With the flag false, the double-click behaviour is left as makeKnob set it up.
            if (tip.backToZero)
                binding->slider->setDoubleClickReturnValue (true, 0.0);
        }
}

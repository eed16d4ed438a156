/*
 * Lays out the effect groups for either effects page and makes the texts that name a bus, head the
 * page and label the spool button. One builder serves both pages: the page number passed down to
 * each group decides in ControlBindings whether its controls edit the layer or the selected bus.
 * Groups are added row by row, and their order here is the order they are stored in. Tooltips come
 * last, because they are looked up among the finished bindings.
 */
#include "pages/EffectsPage.h"
#include "pages/KnobRow.h"
#include "engine/SoundEngine.h"

namespace
{
// With a null toggleKey the group keeps its plain label as heading. Otherwise the switch is made
// before the knobs and takes its text from the heading just set.
KnobGroup& addGroup (ControlBindings& b, int page, int row, const char* name, const char* toggleKey)
{
    auto& group = b.addGroupHeading (page, row, name);
    if (toggleKey != nullptr)
        b.addToggleControl (group, toggleKey);
    return group;
}

struct Tip
{
    const char* key;
    const char* text;
};

// Entries are matched to bindings by exact key; one that matches no binding on the page is passed
// over without a message.
constexpr Tip tips[] = {
    { "mod_feedback", "Flanger and phaser: how much goes round again (the chorus has none)" },
    { "comp_sidechain", "Sidechain: the compressor (switch it on above) listens to another track and turns this one down "
                        "when that one is loud: a kick ducking the bass. The other track can be muted and still work." },
    { "limit_gain", "How much louder it is pushed into the limiter, in dB" },
    { "limit_ceiling", "The loudest it can ever be, in dB below full scale" },
};
} // namespace

// The numbers in each row are minimum, maximum, step and midpoint, in the order makeKnob() takes
// them. A midpoint of 0 leaves the knob linear, which puts 0 dB in the middle of a -24 to 24
// range. The keys are the same on both pages, so a key changed here changes for layers and buses
// alike.
void buildEffectsPage (ControlBindings& b, int page)
{
    addKnobs (b, addGroup (b, page, 0, "EQ", "eq_on"),
              { { "eq_low", "Low", -24, 24, 0.1, 0 }, { "eq_lowfreq", "Low freq", 20, 2000, 1, 150 },
                { "eq_mid", "Mid", -24, 24, 0.1, 0 }, { "eq_midfreq", "Mid freq", 40, 16000, 1, 1000 },
                { "eq_midq", "Mid width", 0.1, 12, 0.01, 1 }, { "eq_high", "High", -24, 24, 0.1, 0 },
                { "eq_highfreq", "High freq", 1000, 18000, 1, 5000 } });
    addKnobs (b, addGroup (b, page, 0, "Wah", "wah_on"),
              { { "wah_rate", "Rate Hz", 0.05, 20, 0.01, 2 }, { "wah_depth", "Depth", 0, 1, 0.01, 0 },
                { "wah_reso", "Resonance", 0.5, 20, 0.1, 5 }, { "wah_mix", "Mix", 0, 1, 0.01, 0 } });
    // The group is held in a reference so that the choice box can go in ahead of the knobs. The
    // setting is the item's index, Soft clip 0 to Wave fold 2, so reordering the items would
    // change what a stored value selects.
    auto& distortion = addGroup (b, page, 0, "Distortion", "dist_on");
    b.addChoiceControl (distortion, "dist_type", "Type", { "Soft clip", "Hard clip", "Wave fold" });
    addKnobs (b, distortion,
              { { "dist_drive", "Drive", 0, 40, 0.1, 0 }, { "dist_tone", "Tone", 500, 20000, 1, 4000 },
                { "dist_mix", "Mix", 0, 1, 0.01, 0 } });
    addKnobs (b, addGroup (b, page, 1, "Amp", "amp_on"),
              { { "amp_gain", "Gain", 0, 30, 0.1, 0 }, { "amp_bass", "Bass", -12, 12, 0.1, 0 },
                { "amp_treble", "Treble", -12, 12, 0.1, 0 }, { "amp_level", "Level", -24, 12, 0.1, 0 } });
    addKnobs (b, addGroup (b, page, 1, "Compressor", "comp_on"),
              { { "comp_threshold", "Threshold", -60, 0, 0.1, 0 }, { "comp_ratio", "Ratio", 1, 20, 0.1, 4 },
                { "comp_attack", "Attack ms", 0.1, 100, 0.1, 10 }, { "comp_release", "Release ms", 10, 1000, 1, 150 },
                { "comp_makeup", "Makeup", 0, 24, 0.1, 0 } });
    addKnobs (b, addGroup (b, page, 1, "Delay", "delay_on"),
              { { "delay_time", "Time", 0.01, 2, 0.001, 0.4 }, { "delay_feedback", "Feedback", 0, 0.95, 0.01, 0 },
                { "delay_mix", "Mix", 0, 1, 0.01, 0 } });
    addKnobs (b, addGroup (b, page, 1, "Reverb", "reverb_on"),
              { { "reverb_size", "Size", 0, 1, 0.01, 0 }, { "reverb_damp", "Damping", 0, 1, 0.01, 0 },
                { "reverb_width", "Width", 0, 1, 0.01, 0 }, { "reverb_mix", "Mix", 0, 1, 0.01, 0 } });
    // As with the distortion, the type box comes first and stores the index: Chorus 0, Flanger 1,
    // Phaser 2.
    auto& modulation = addGroup (b, page, 2, "Modulation", "mod_on");
    b.addChoiceControl (modulation, "mod_type", "Type", { "Chorus", "Flanger", "Phaser" });
    addKnobs (b, modulation,
              { { "mod_rate", "Rate Hz", 0.01, 10, 0.01, 1 }, { "mod_depth", "Depth", 0, 1, 0.01, 0 },
                { "mod_feedback", "Feedback", 0, 0.95, 0.01, 0 }, { "mod_mix", "Mix", 0, 1, 0.01, 0 } });
    addKnobs (b, addGroup (b, page, 2, "Crusher", "crush_on"),
              { { "crush_bits", "Bits", 1, 16, 0.1, 8 }, { "crush_rate", "Rate Hz", 500, 48000, 1, 8000 },
                { "crush_mix", "Mix", 0, 1, 0.01, 0 } });
    // The layer list fills in the layers the compressor can listen to.
    b.addChoiceControl (addGroup (b, page, 2, "Sidechain", nullptr), "comp_sidechain", "Compressor hears", { "Its own sound" });
    addKnobs (b, addGroup (b, page, 2, "Limiter", "limit_on"),
              { { "limit_gain", "Gain", 0, 30, 0.1, 0 }, { "limit_ceiling", "Ceiling", -30, 0, 0.1, 0 },
                { "limit_release", "Release ms", 1, 1000, 1, 80 } });

    // The bindings of both effects pages can be in b with equal keys, so the page is compared as
    // well. control() returns a plain Component, which has no tooltip setter; the cast finds the
    // one that sliders and combo boxes inherit.
    for (const auto& tip : tips)
        for (const auto& binding : b.bindings())
            if (binding->page == page && binding->key == tip.key)
                if (auto* tooltipClient = dynamic_cast<juce::SettableTooltipClient*> (binding->control()))
                    tooltipClient->setTooltip (tip.text);
}

juce::String effectBusName (const SoundEngine& engine, int bus)
{
    // Bus 3 gives 'A' + 2, so "Send C". The cast back to a character is needed because the sum is
    // an int.
    if (bus >= 1 && bus <= 4)
        return "Send " + juce::String::charToString ((juce::juce_wchar) ('A' + bus - 1));
    // Buses 5 to 8 map to groupNames 0 to 3.
    if (bus >= 5 && bus <= 8)
        return engine.groupNames[bus - 5];
    return "Master";
}

juce::String effectsHeaderText (const SoundEngine& engine, int page, int bus, const juce::String& layerName)
{
    // The layer page is settled first, so bus has no effect on its text; for other pages layerName
    // goes unused.
    if (page == 1)
        return "   LAYER EFFECTS  -  on " + layerName + " only";
    if (bus >= 1 && bus <= 4)
        return "   " + effectBusName (engine, bus).toUpperCase() + "  -  what every track sends to it (the mixer's "
               + juce::String::charToString ((juce::juce_wchar) ('A' + bus - 1)) + " knobs) goes through these";
    if (bus >= 5 && bus <= 8)
        return "   " + effectBusName (engine, bus).toUpperCase() + "  -  the tracks sent here go through these, then its fader";
    return "   MASTER EFFECTS  -  on every layer at once, after they are mixed";
}

juce::String spoolButtonText (bool on, bool panelOpen)
{
    // The first part is made a String so that + joins text; two bare literals cannot be added. On
    // with the panel open gives "Spool: on  (close)".
    return juce::String (on ? "Spool: on" : "Spool: off") + (panelOpen ? "  (close)" : "...");
}

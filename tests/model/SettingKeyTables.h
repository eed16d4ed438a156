/*
 * Hand-written expected values that tests walk row by row, passing each key to the by-key setters,
 * getters and range lookup and comparing what comes back with the row. Two constant tables are
 * each built on first use and shared for the rest of the run. They are joined on request into one
 * fresh list, with a layer's own keys first and its effect keys after them, so the effect table
 * serves both a layer and a bus that has effects alone. A small helper turns a row and an index
 * into a legal sample value. Row order is part of what is expected, so rows must not be sorted or
 * regrouped.
 */
#pragma once
#include <vector>

// The setting keys as the files and automation lanes know them, in the order the program
// writes them, with each setting's kind and default. Typed out independently of the
// records so that a misspelt key, a wrong default, a field of the wrong kind or a change
// of order shows up as a failure.
struct KeyedDefault
{
    // Points at a string literal in the tables below, so copies of a row stay valid without owning
    // the text. Lookup is case-sensitive: "volume" has a range, "Volume" has none.
    const char* key;
    // True for whole-number settings, which include the on/off switches with range 0 to 1. It
    // decides whether valueWithinRange rounds its result.
    bool isInt;
    // Held as a double even for float settings, so a stored value must be compared with this one
    // narrowed to float first: 0.3 as a float is not equal to 0.3 as a double.
    double defaultValue;
    // Both ends are allowed values. A row that left the range out would get 0 to 0, and
    // valueWithinRange would then give 0 for it at every index, so the rows below all spell out
    // both ends.
    double lowest = 0.0;    // the range its control offers
    double highest = 0.0;
};

// The 92 keys of one effect chain's settings.
inline const std::vector<KeyedDefault>& effectKeyTable()
{
    // Columns are key, whole number or not, default, lowest, highest. The range test compares the
    // last three exactly, so a changed control range or default has to be changed here too. The
    // fx_order rows default to their own slot number, 0 to 10, so the defaults name each position
    // once.
    static const std::vector<KeyedDefault> table {
        { "eq_on", true, 0, 0, 1 },
        { "eq_low", false, 0, -24, 24 },
        { "eq_mid", false, 0, -24, 24 },
        { "eq_midfreq", false, 1000, 40, 16000 },
        { "eq_high", false, 0, -24, 24 },
        { "eq_lowfreq", false, 120, 20, 2000 },
        { "eq_highfreq", false, 6000, 1000, 18000 },
        { "eq_midq", false, 0.9, 0.1, 12 },
        { "wah_on", true, 0, 0, 1 },
        { "wah_rate", false, 2, 0.05, 20 },
        { "wah_depth", false, 0.8, 0, 1 },
        { "wah_reso", false, 5, 0.5, 20 },
        { "wah_mix", false, 1, 0, 1 },
        { "dist_on", true, 0, 0, 1 },
        { "dist_type", true, 0, 0, 2 },
        { "dist_drive", false, 12, 0, 40 },
        { "dist_tone", false, 8000, 500, 20000 },
        { "dist_mix", false, 1, 0, 1 },
        { "amp_on", true, 0, 0, 1 },
        { "amp_gain", false, 12, 0, 30 },
        { "amp_bass", false, 0, -12, 12 },
        { "amp_treble", false, 0, -12, 12 },
        { "amp_level", false, -6, -24, 12 },
        { "comp_on", true, 0, 0, 1 },
        { "comp_threshold", false, -18, -60, 0 },
        { "comp_ratio", false, 4, 1, 20 },
        { "comp_attack", false, 10, 0.1, 100 },
        { "comp_release", false, 120, 10, 1000 },
        { "comp_makeup", false, 0, 0, 24 },
        { "comp_sidechain", true, 0, 0, 16 },
        { "mod_on", true, 0, 0, 1 },
        { "mod_type", true, 0, 0, 2 },
        { "mod_rate", false, 0.8, 0.01, 10 },
        { "mod_depth", false, 0.5, 0, 1 },
        { "mod_feedback", false, 0.3, 0, 0.95 },
        { "mod_mix", false, 0.5, 0, 1 },
        { "crush_on", true, 0, 0, 1 },
        { "crush_bits", false, 8, 1, 16 },
        { "crush_rate", false, 11025, 500, 48000 },
        { "crush_mix", false, 1, 0, 1 },
        { "limit_on", true, 0, 0, 1 },
        { "limit_gain", false, 0, 0, 30 },
        { "limit_ceiling", false, -0.3, -30, 0 },
        { "limit_release", false, 80, 1, 1000 },
        { "delay_on", true, 0, 0, 1 },
        { "delay_time", false, 0.3, 0.01, 2 },
        { "delay_feedback", false, 0.35, 0, 0.95 },
        { "delay_mix", false, 0.3, 0, 1 },
        { "spool_on", true, 0, 0, 1 },
        { "spool_mode", true, 0, 0, 1 },
        { "spool_sync", true, 1, 0, 1 },
        { "spool_division", true, 2, 0, 5 },
        { "spool_slicems", false, 150, 20, 1000 },
        { "spool_chance", false, 0.3, 0, 1 },
        { "spool_repeats", false, 0.5, 0, 1 },
        { "spool_shuffle", false, 0.3, 0, 1 },
        { "spool_reverse", false, 0.2, 0, 1 },
        { "spool_octave", false, 0.15, 0, 1 },
        { "spool_warp", false, 0, 0, 1 },
        { "spool_length", false, 2, 0.25, 8 },
        { "spool_speed", false, 1, 0.25, 2 },
        { "spool_input", false, 0, -60, 12 },
        { "spool_feedback", false, 0.85, 0, 1.1 },
        { "spool_wear", false, 0.3, 0, 1 },
        { "spool_drive", false, 0.25, 0, 1 },
        { "spool_wow", false, 0.4, 0, 3 },
        { "spool_wowrate", false, 0.6, 0.1, 3 },
        { "spool_flutter", false, 0.1, 0, 0.6 },
        { "spool_tension", false, 0.1, 0, 1 },
        { "spool_damage", false, 0.15, 0, 1 },
        { "spool_splice", false, 0.3, 0, 1 },
        { "spool_hiss", false, 0.2, 0, 1 },
        { "spool_gap", false, 1, 0.05, 1 },
        { "spool_width", false, 0.2, 0, 1 },
        { "spool_mix", false, 1, 0, 1 },
        { "spool_output", false, 0, -24, 12 },
        { "reverb_on", true, 0, 0, 1 },
        { "reverb_size", false, 0.5, 0, 1 },
        { "reverb_damp", false, 0.5, 0, 1 },
        { "reverb_width", false, 1, 0, 1 },
        { "reverb_mix", false, 0.25, 0, 1 },
        { "fx_order0", true, 0, 0, 10 },
        { "fx_order1", true, 1, 0, 10 },
        { "fx_order2", true, 2, 0, 10 },
        { "fx_order3", true, 3, 0, 10 },
        { "fx_order4", true, 4, 0, 10 },
        { "fx_order5", true, 5, 0, 10 },
        { "fx_order6", true, 6, 0, 10 },
        { "fx_order7", true, 7, 0, 10 },
        { "fx_order8", true, 8, 0, 10 },
        { "fx_order9", true, 9, 0, 10 },
        { "fx_order10", true, 10, 0, 10 },
    };
    return table;
}

// The 43 mixer and synthesiser keys that come before a layer's effect keys.
inline const std::vector<KeyedDefault>& layerOwnKeyTable()
{
    // Same columns as the effect table. Some ranges don't start at 0: vellow, velhigh and unison
    // start at 1, and pan, filterenv, semitones and finetune reach below zero.
    static const std::vector<KeyedDefault> table {
        { "volume", false, 0.8, 0, 1 },
        { "pan", false, 0, -1, 1 },
        { "keylow", true, 0, 0, 127 },
        { "keyhigh", true, 127, 0, 127 },
        { "vellow", true, 1, 1, 127 },
        { "velhigh", true, 127, 1, 127 },
        { "midiprogram", true, 0, 0, 127 },
        { "mididrums", true, 0, 0, 1 },
        { "drumkit", true, 0, 0, 4 },
        { "gainin", false, 1, 0, 4 },
        { "senda", false, 0, 0, 1 },
        { "sendb", false, 0, 0, 1 },
        { "sendc", false, 0, 0, 1 },
        { "sendd", false, 0, 0, 1 },
        { "output", true, 0, 0, 4 },
        { "noisemix", false, 0, 0, 1 },
        { "attack", false, 0.005, 0.001, 5 },
        { "decay", false, 0.1, 0.001, 5 },
        { "sustain", false, 0.8, 0, 1 },
        { "release", false, 0.2, 0.001, 8 },
        { "filter", true, 0, 0, 3 },
        { "cutoff", false, 8000, 20, 20000 },
        { "resonance", false, 0.2, 0, 1 },
        { "filterenv", false, 0, -8, 8 },
        { "fattack", false, 0.01, 0.001, 5 },
        { "fdecay", false, 0.3, 0.001, 5 },
        { "fsustain", false, 0, 0, 1 },
        { "frelease", false, 0.3, 0.001, 8 },
        { "unison", true, 1, 1, 7 },
        { "detune", false, 12, 0, 100 },
        { "spread", false, 0.5, 0, 1 },
        { "semitones", false, 0, -48, 48 },
        { "finetune", false, 0, -100, 100 },
        { "bendrange", false, 2, 0, 24 },
        { "vibrate", false, 5.5, 0.1, 12 },
        { "vibdepth", false, 50, 0, 200 },
        { "vibamount", false, 0, 0, 200 },
        { "glide", false, 0, 0, 2 },
        { "vibdelay", false, 0, 0, 2 },
        { "source", true, 0, 0, 2 },
        { "morph", false, 0, 0, 1 },
        { "morphend", false, 0, 0, 1 },
        { "morphtime", false, 1, 0.01, 30 },
    };
    return table;
}

// A value inside the key's range that differs from key to key (an int setting gets a whole
// number), for filling a record with values of its own.
inline double valueWithinRange (const KeyedDefault& entry, int i)
{
    // The fraction runs from 1/9 to 7/9 and repeats every seven indexes, so a float value stays
    // clear of both ends. For eq_low, -24 to 24, index 1 gives -24 + 48 * 2/9, about -13.33. The
    // index must not be negative: -3 would make the factor -2 and put the value below the range.
    const double v = entry.lowest + (entry.highest - entry.lowest) * (double) (i % 7 + 1) / 9.0;
    // Adding a half and truncating rounds correctly only from zero up, which holds because no
    // whole-number row has a negative lowest. midiprogram at index 0 is 14.11 and becomes 14. An
    // on/off key gets 0 at indexes 0 to 3 and 1 at 4 to 6.
    return entry.isInt ? (double) (long) (v + 0.5) : v;
}

// The 135 layer keys in the order the program writes them: the layer's own, then its effects'.
inline std::vector<KeyedDefault> allLayerKeys()
{
    // Plain auto makes a copy here, so the insert below extends this list and leaves the shared
    // table at 43 rows. With auto& the code would not compile, as the table is constant.
    auto keys = layerOwnKeyTable();
    const auto& effects = effectKeyTable();
    // The effect keys start at index 43. Putting them first would change every position in the
    // written order.
    keys.insert (keys.end(), effects.begin(), effects.end());
    return keys;
}

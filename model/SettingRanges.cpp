/*
 * Looks up the limits and default of a setting and holds values within them. One constant table in
 * walk order answers lookups by place, and a copy of it sorted at compile time answers lookups by
 * key. heldInSettingRange joins the key lookup to heldInRange, which does the limiting, and the
 * juce::String overloads pass on the string's UTF-8 bytes. Nothing here changes at run time, so
 * threads can read both tables at once without a lock, and the pointers and references handed out
 * stay valid while the program runs.
 */
#include "model/SettingRanges.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

namespace
{
// An entry of both tables: key and range sit together so that sorting moves them as one.
struct KeyedRange
{
    // A view of a string literal, so copying an entry copies no text and the characters last as
    // long as the program.
    std::string_view key;
    SettingRange range;
};

// The first argument is the highest item number, not the number of items: choice (5.0, 2.0) allows
// 0 to 5 and defaults to 2.
constexpr SettingRange choice (double highest, double fallback = 0.0) { return { 0.0, highest, fallback }; }
constexpr SettingRange onOff (double fallback = 0.0) { return { 0.0, 1.0, fallback }; }
// Unlike the two helpers above, this one has no default argument, so each entry has to state its
// own fallback.
constexpr SettingRange share (double fallback) { return { 0.0, 1.0, fallback }; }

// Every keyed setting with its control's range and its default, in the order of the layer
// settings' walk (mixer, synthesiser, effects, effect order).
constexpr KeyedRange rangesInWalkOrder[] = {
    { "volume", share (0.8) },
    { "pan", { -1.0, 1.0, 0.0 } },
    { "keylow", { 0.0, 127.0, 0.0 } },
    { "keyhigh", { 0.0, 127.0, 127.0 } },
    { "vellow", { 1.0, 127.0, 1.0 } },
    { "velhigh", { 1.0, 127.0, 127.0 } },
    { "midiprogram", { 0.0, 127.0, 0.0 } },
    { "mididrums", onOff() },
    { "drumkit", { 0.0, 4.0, 0.0, true } },
    { "gainin", { 0.0, 4.0, 1.0 } },
    { "senda", share (0.0) },
    { "sendb", share (0.0) },
    { "sendc", share (0.0) },
    { "sendd", share (0.0) },
    { "output", { 0.0, 4.0, 0.0, true } },

    { "noisemix", share (0.0) },
    { "attack", { 0.001, 5.0, 0.005 } },
    { "decay", { 0.001, 5.0, 0.1 } },
    { "sustain", share (0.8) },
    { "release", { 0.001, 8.0, 0.2 } },
    { "filter", choice (3.0) },
    { "cutoff", { 20.0, 20000.0, 8000.0 } },
    { "resonance", share (0.2) },
    { "filterenv", { -8.0, 8.0, 0.0 } },
    { "fattack", { 0.001, 5.0, 0.01 } },
    { "fdecay", { 0.001, 5.0, 0.3 } },
    { "fsustain", share (0.0) },
    { "frelease", { 0.001, 8.0, 0.3 } },
    { "unison", { 1.0, 7.0, 1.0 } },
    { "detune", { 0.0, 100.0, 12.0 } },
    { "spread", share (0.5) },
    { "semitones", { -48.0, 48.0, 0.0 } },
    { "finetune", { -100.0, 100.0, 0.0 } },
    { "bendrange", { 0.0, 24.0, 2.0 } },
    { "vibrate", { 0.1, 12.0, 5.5 } },
    { "vibdepth", { 0.0, 200.0, 50.0 } },
    { "vibamount", { 0.0, 200.0, 0.0 } },
    { "glide", { 0.0, 2.0, 0.0 } },
    { "vibdelay", { 0.0, 2.0, 0.0 } },
    { "source", choice (2.0) },
    { "morph", share (0.0) },
    { "morphend", share (0.0) },
    { "morphtime", { 0.01, 30.0, 1.0 } },

    { "eq_on", onOff() },
    { "eq_low", { -24.0, 24.0, 0.0 } },
    { "eq_mid", { -24.0, 24.0, 0.0 } },
    { "eq_midfreq", { 40.0, 16000.0, 1000.0 } },
    { "eq_high", { -24.0, 24.0, 0.0 } },
    { "eq_lowfreq", { 20.0, 2000.0, 120.0 } },
    { "eq_highfreq", { 1000.0, 18000.0, 6000.0 } },
    { "eq_midq", { 0.1, 12.0, 0.9 } },
    { "wah_on", onOff() },
    { "wah_rate", { 0.05, 20.0, 2.0 } },
    { "wah_depth", share (0.8) },
    { "wah_reso", { 0.5, 20.0, 5.0 } },
    { "wah_mix", share (1.0) },
    { "dist_on", onOff() },
    { "dist_type", choice (2.0) },
    { "dist_drive", { 0.0, 40.0, 12.0 } },
    { "dist_tone", { 500.0, 20000.0, 8000.0 } },
    { "dist_mix", share (1.0) },
    { "amp_on", onOff() },
    { "amp_gain", { 0.0, 30.0, 12.0 } },
    { "amp_bass", { -12.0, 12.0, 0.0 } },
    { "amp_treble", { -12.0, 12.0, 0.0 } },
    { "amp_level", { -24.0, 12.0, -6.0 } },
    { "comp_on", onOff() },
    { "comp_threshold", { -60.0, 0.0, -18.0 } },
    { "comp_ratio", { 1.0, 20.0, 4.0 } },
    { "comp_attack", { 0.1, 100.0, 10.0 } },
    { "comp_release", { 10.0, 1000.0, 120.0 } },
    { "comp_makeup", { 0.0, 24.0, 0.0 } },
    { "comp_sidechain", choice (16.0) },
    { "mod_on", onOff() },
    { "mod_type", choice (2.0) },
    { "mod_rate", { 0.01, 10.0, 0.8 } },
    { "mod_depth", share (0.5) },
    { "mod_feedback", { 0.0, 0.95, 0.3 } },
    { "mod_mix", share (0.5) },
    { "crush_on", onOff() },
    { "crush_bits", { 1.0, 16.0, 8.0 } },
    { "crush_rate", { 500.0, 48000.0, 11025.0 } },
    { "crush_mix", share (1.0) },
    { "limit_on", onOff() },
    { "limit_gain", { 0.0, 30.0, 0.0 } },
    { "limit_ceiling", { -30.0, 0.0, -0.3 } },
    { "limit_release", { 1.0, 1000.0, 80.0 } },
    { "delay_on", onOff() },
    { "delay_time", { 0.01, 2.0, 0.3 } },
    { "delay_feedback", { 0.0, 0.95, 0.35 } },
    { "delay_mix", share (0.3) },
    { "spool_on", onOff() },
    { "spool_mode", onOff() },
    { "spool_sync", onOff (1.0) },
    { "spool_division", choice (5.0, 2.0) },
    { "spool_slicems", { 20.0, 1000.0, 150.0 } },
    { "spool_chance", share (0.3) },
    { "spool_repeats", share (0.5) },
    { "spool_shuffle", share (0.3) },
    { "spool_reverse", share (0.2) },
    { "spool_octave", share (0.15) },
    { "spool_warp", share (0.0) },
    { "spool_length", { 0.25, 8.0, 2.0 } },
    { "spool_speed", { 0.25, 2.0, 1.0 } },
    { "spool_input", { -60.0, 12.0, 0.0 } },
    { "spool_feedback", { 0.0, 1.1, 0.85 } },
    { "spool_wear", share (0.3) },
    { "spool_drive", share (0.25) },
    { "spool_wow", { 0.0, 3.0, 0.4 } },
    { "spool_wowrate", { 0.1, 3.0, 0.6 } },
    { "spool_flutter", { 0.0, 0.6, 0.1 } },
    { "spool_tension", share (0.1) },
    { "spool_damage", share (0.15) },
    { "spool_splice", share (0.3) },
    { "spool_hiss", share (0.2) },
    { "spool_gap", { 0.05, 1.0, 1.0 } },
    { "spool_width", share (0.2) },
    { "spool_mix", share (1.0) },
    { "spool_output", { -24.0, 12.0, 0.0 } },
    { "reverb_on", onOff() },
    { "reverb_size", share (0.5) },
    { "reverb_damp", share (0.5) },
    { "reverb_width", share (1.0) },
    { "reverb_mix", share (0.25) },

    { "fx_order0", choice (10.0, 0.0) },
    { "fx_order1", choice (10.0, 1.0) },
    { "fx_order2", choice (10.0, 2.0) },
    { "fx_order3", choice (10.0, 3.0) },
    { "fx_order4", choice (10.0, 4.0) },
    { "fx_order5", choice (10.0, 5.0) },
    { "fx_order6", choice (10.0, 6.0) },
    { "fx_order7", choice (10.0, 7.0) },
    { "fx_order8", choice (10.0, 8.0) },
    { "fx_order9", choice (10.0, 9.0) },
    { "fx_order10", choice (10.0, 10.0) },
};

// Taken from the table itself, so the sorted copy and the limit on places follow its length.
constexpr size_t numRanges = std::size (rangesInWalkOrder);
// Adding or removing an entry stops the build until this number is changed too. It checks the
// count only: two entries that swapped places would still pass, and lookups by place would then
// give the wrong range.
static_assert (numRanges == 135, "one range for each of the 135 layer keys");
// The 15 mixer and 28 synthesiser entries fill places 0 to 42, so "eq_on" has to be at 43. The
// places of effect settings are counted from that constant, and an entry added further up would
// shift them all.
static_assert (rangesInWalkOrder[firstEffectSettingInWalk].key == "eq_on", "the effect settings follow the layer's own");

// The same table sorted by key, made by the compiler, so that a key is found by a binary
// search without anything built at run time.
constexpr auto rangesByKey = []
{
    std::array<KeyedRange, numRanges> sorted {};
    // The sort works on a copy because settingRangeInWalk needs the first table left in walk
    // order.
    std::copy (std::begin (rangesInWalkOrder), std::end (rangesInWalkOrder), sorted.begin());
    // Keys compare byte by byte, with a shorter key before a longer one that begins with it, so
    // "fx_order10" comes between "fx_order1" and "fx_order2". The search in settingRange has to
    // use this same order.
    std::sort (sorted.begin(), sorted.end(), [] (const KeyedRange& a, const KeyedRange& b) { return a.key < b.key; });
    return sorted;
}();
} // namespace

const SettingRange* settingRange (const char* key) noexcept
{
    // The key has to be a null-terminated string and not null, since its length is measured here.
    const std::string_view wanted (key);
    // Finds the first key that is not below the wanted one, in about eight comparisons for 135
    // entries.
    const auto found = std::lower_bound (rangesByKey.begin(), rangesByKey.end(), wanted,
                                         [] (const KeyedRange& entry, std::string_view k) { return entry.key < k; });
    // The search gives a place for unknown keys as well: "eq" lands on "eq_high", so only equality
    // proves a match. A key beyond the last one gives end(), which must not be read and is
    // therefore tested first.
    return found != rangesByKey.end() && found->key == wanted ? &found->range : nullptr;
}

const SettingRange& settingRangeInWalk (int index) noexcept
{
    // Places outside the table take the nearest entry: -1 gives the range of "volume", 135 that of
    // "fx_order10". The limit is applied before the cast, as a negative int would otherwise become
    // a huge index.
    return rangesInWalkOrder[(size_t) juce::jlimit (0, (int) numRanges - 1, index)].range;
}

const SettingRange* settingRange (const juce::String& key) noexcept
{
    // The result points into the table and not into the key, so it outlives the string passed in.
    return settingRange (key.toRawUTF8());
}

double heldInRange (const SettingRange& range, double value) noexcept
{
    // NaN has to be caught first: every comparison with it is false, so it would pass the test
    // below as a value within the range.
    if (std::isnan (value))
        return range.fallback;
    // A "volume" of 1.5 is held at 1, but a "drumkit" of 7 becomes its default 0 instead of 4.
    // Infinities count as outside and are replaced in the same way.
    if (value < range.lowest || value > range.highest)
        return range.outsideGivesFallback ? range.fallback : std::clamp (value, range.lowest, range.highest);
    // Values within the range are not rounded: 1.6 for a list stays 1.6 here and becomes 2 only
    // when settingToInt converts it for storing.
    return value;
}

double heldInSettingRange (const char* key, double value) noexcept
{
    if (const auto* range = settingRange (key))
        return heldInRange (*range, value);
    // Without a range there is nothing to hold to, so even NaN or an infinity comes back unchanged
    // for an unknown key.
    return value;
}

double heldInSettingRange (const juce::String& key, double value) noexcept
{
    return heldInSettingRange (key.toRawUTF8(), value);
}

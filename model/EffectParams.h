#pragma once
#include <atomic>

// The settings of one effect chain: the eleven effects (EQ, wah, distortion, crusher, amp,
// compressor, modulation, delay, Spool, reverb, limiter), their switches, the order they
// play in, and three Spool controls that are not settings (the hold switch and the two
// request counters of the Spool panel's buttons).
//
// The record is shared between the message thread and the audio thread without a lock:
// every field is a 32-bit atomic of its own, read and written directly. There is no
// consistency across fields; the effect chain reads them again every block. The key
// functions and the named-value reader hold every value within its control's range
// (SettingRanges.h); the record itself stores what it is given.
//
// Records are never copied field by field (the atomics make the type non-copyable): settings
// go from one record to another through the named-value form (effectParamsToVar and
// effectParamsFromVar), which carries the 92 keyed fields and never the three keyless ones.
//
// The fields stand in the order below; the walk over them (visitEffectParams) follows it,
// except that it takes the five reverb fields before the eleven order fields.
struct EffectParams
{
    static constexpr int numOrderSlots = 11;   // places in the chain, one per effect kind
    static constexpr int numKeyedFields = 92;  // 81 effect settings and the 11 order keys

    // EQ
    std::atomic<int>   eqOn { 0 };              // "eq_on"
    std::atomic<float> eqLow { 0.0f };          // "eq_low", dB
    std::atomic<float> eqMid { 0.0f };          // "eq_mid", dB
    std::atomic<float> eqMidFreq { 1000.0f };   // "eq_midfreq", Hz
    std::atomic<float> eqHigh { 0.0f };         // "eq_high", dB
    std::atomic<float> eqLowFreq { 120.0f };    // "eq_lowfreq", Hz
    std::atomic<float> eqHighFreq { 6000.0f };  // "eq_highfreq", Hz
    std::atomic<float> eqMidQ { 0.9f };         // "eq_midq"

    // Wah
    std::atomic<int>   wahOn { 0 };             // "wah_on"
    std::atomic<float> wahRate { 2.0f };        // "wah_rate", Hz
    std::atomic<float> wahDepth { 0.8f };       // "wah_depth"
    std::atomic<float> wahReso { 5.0f };        // "wah_reso"
    std::atomic<float> wahMix { 1.0f };         // "wah_mix"

    // Distortion
    std::atomic<int>   distOn { 0 };            // "dist_on"
    std::atomic<int>   distType { 0 };          // "dist_type": 0 soft clip, 1 hard clip, 2 wave fold
    std::atomic<float> distDrive { 12.0f };     // "dist_drive", dB
    std::atomic<float> distTone { 8000.0f };    // "dist_tone", Hz
    std::atomic<float> distMix { 1.0f };        // "dist_mix"

    // Amp
    std::atomic<int>   ampOn { 0 };             // "amp_on"
    std::atomic<float> ampGain { 12.0f };       // "amp_gain", dB
    std::atomic<float> ampBass { 0.0f };        // "amp_bass", dB
    std::atomic<float> ampTreble { 0.0f };      // "amp_treble", dB
    std::atomic<float> ampLevel { -6.0f };      // "amp_level", dB

    // Compressor
    std::atomic<int>   compOn { 0 };            // "comp_on"
    std::atomic<float> compThreshold { -18.0f };// "comp_threshold", dB
    std::atomic<float> compRatio { 4.0f };      // "comp_ratio"
    std::atomic<float> compAttack { 10.0f };    // "comp_attack", ms
    std::atomic<float> compRelease { 120.0f };  // "comp_release", ms
    std::atomic<float> compMakeup { 0.0f };     // "comp_makeup", dB
    std::atomic<int>   compSidechain { 0 };     // "comp_sidechain": 0 own sound, n the layer in slot n (from 1)

    // Modulation
    std::atomic<int>   modOn { 0 };             // "mod_on"
    std::atomic<int>   modType { 0 };           // "mod_type": 0 chorus, 1 flanger, 2 phaser
    std::atomic<float> modRate { 0.8f };        // "mod_rate", Hz
    std::atomic<float> modDepth { 0.5f };       // "mod_depth"
    std::atomic<float> modFeedback { 0.3f };    // "mod_feedback"
    std::atomic<float> modMix { 0.5f };         // "mod_mix"

    // Crusher
    std::atomic<int>   crushOn { 0 };           // "crush_on"
    std::atomic<float> crushBits { 8.0f };      // "crush_bits"
    std::atomic<float> crushRate { 11025.0f };  // "crush_rate", Hz
    std::atomic<float> crushMix { 1.0f };       // "crush_mix"

    // Limiter
    std::atomic<int>   limitOn { 0 };           // "limit_on"
    std::atomic<float> limitGain { 0.0f };      // "limit_gain", dB
    std::atomic<float> limitCeiling { -0.3f };  // "limit_ceiling", dB
    std::atomic<float> limitRelease { 80.0f };  // "limit_release", ms

    // Delay
    std::atomic<int>   delayOn { 0 };           // "delay_on"
    std::atomic<float> delayTime { 0.3f };      // "delay_time", s
    std::atomic<float> delayFeedback { 0.35f }; // "delay_feedback"
    std::atomic<float> delayMix { 0.3f };       // "delay_mix"

    // Spool
    std::atomic<int>   spoolOn { 0 };           // "spool_on"
    std::atomic<int>   spoolMode { 0 };         // "spool_mode": 0 chop, 1 tape loop
    std::atomic<int>   spoolSync { 1 };         // "spool_sync": 1 slices follow the tempo, 0 free
    std::atomic<int>   spoolDivision { 2 };     // "spool_division": beat division by index
    std::atomic<float> spoolSliceMs { 150.0f }; // "spool_slicems", ms
    std::atomic<float> spoolChance { 0.3f };    // "spool_chance"
    std::atomic<float> spoolRepeats { 0.5f };   // "spool_repeats"
    std::atomic<float> spoolShuffle { 0.3f };   // "spool_shuffle"
    std::atomic<float> spoolReverse { 0.2f };   // "spool_reverse"
    std::atomic<float> spoolOctave { 0.15f };   // "spool_octave"
    std::atomic<float> spoolWarp { 0.0f };      // "spool_warp"
    std::atomic<float> spoolLength { 2.0f };    // "spool_length", s
    std::atomic<float> spoolSpeed { 1.0f };     // "spool_speed"
    std::atomic<float> spoolInput { 0.0f };     // "spool_input", dB
    std::atomic<float> spoolFeedback { 0.85f }; // "spool_feedback"
    std::atomic<float> spoolWear { 0.3f };      // "spool_wear"
    std::atomic<float> spoolDrive { 0.25f };    // "spool_drive"
    std::atomic<float> spoolWow { 0.4f };       // "spool_wow", percent
    std::atomic<float> spoolWowRate { 0.6f };   // "spool_wowrate", Hz
    std::atomic<float> spoolFlutter { 0.1f };   // "spool_flutter", percent
    std::atomic<float> spoolTension { 0.1f };   // "spool_tension"
    std::atomic<float> spoolDamage { 0.15f };   // "spool_damage"
    std::atomic<float> spoolSplice { 0.3f };    // "spool_splice"
    std::atomic<float> spoolHiss { 0.2f };      // "spool_hiss"
    std::atomic<float> spoolGap { 1.0f };       // "spool_gap" (a float although its default is 1)
    std::atomic<float> spoolWidth { 0.2f };     // "spool_width"
    std::atomic<float> spoolMix { 1.0f };       // "spool_mix"
    std::atomic<float> spoolOutput { 0.0f };    // "spool_output", dB

    // The Spool panel's controls. They have no key: they are never saved, read from files,
    // copied, reset with a page or reached by automation, MIDI links or undo.
    std::atomic<int>   spoolHold { 0 };            // 1 freezes the tape (the "Hold" toggle)
    std::atomic<int>   spoolClearRequests { 0 };   // raised by one for each press of "Clear"
    std::atomic<int>   spoolReseedRequests { 0 };  // raised by one for each press of "Reseed"

    // "fx_order0" to "fx_order10": the effect kind that plays in each place of the chain
    // (0 EQ, 1 Wah, 2 Distortion, 3 Crusher, 4 Amp, 5 Compressor, 6 Modulation, 7 Delay,
    // 8 Spool, 9 Reverb, 10 Limiter). Held as given; the chain plays 0 to 10 whenever the
    // eleven values are not a permutation of 0 to 10.
    std::atomic<int>   fxOrder[numOrderSlots] { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };

    // Reverb
    std::atomic<int>   reverbOn { 0 };          // "reverb_on"
    std::atomic<float> reverbSize { 0.5f };     // "reverb_size"
    std::atomic<float> reverbDamp { 0.5f };     // "reverb_damp"
    std::atomic<float> reverbWidth { 1.0f };    // "reverb_width"
    std::atomic<float> reverbMix { 0.25f };     // "reverb_mix"
};

static_assert (std::atomic<int>::is_always_lock_free && std::atomic<float>::is_always_lock_free,
               "the audio thread reads and writes these fields without a lock");
static_assert (sizeof (std::atomic<int>) == 4 && sizeof (std::atomic<float>) == 4);
static_assert (sizeof (EffectParams) == 95 * 4, "95 fields of 32 bits each");

// A record with every field at its default: all effects off, the order 0 to 10, hold off
// and both request counters at 0. (A plainly constructed EffectParams is the same.)
inline EffectParams makeDefaultEffectParams() noexcept { return {}; }

// Walks the 92 keyed fields in key order: "eq_on" to "spool_output", then "reverb_on" to
// "reverb_mix", then "fx_order0" to "fx_order10". Each field goes to the visitor with its
// key (a NUL-terminated string) and a reference to the atomic field:
//     visitor.visitInt (const char* key, std::atomic<int>& field)
//     visitor.visitFloat (const char* key, std::atomic<float>& field)
// (const references when the record is const). The keyless fields are never visited.
// The file form, the layer settings, the key lookups and the page reset all use this order.
// The walk itself neither allocates nor locks.
template <typename Params, typename Visitor>
void visitEffectParams (Params& p, Visitor&& v)
{
    v.visitInt   ("eq_on", p.eqOn);
    v.visitFloat ("eq_low", p.eqLow);
    v.visitFloat ("eq_mid", p.eqMid);
    v.visitFloat ("eq_midfreq", p.eqMidFreq);
    v.visitFloat ("eq_high", p.eqHigh);
    v.visitFloat ("eq_lowfreq", p.eqLowFreq);
    v.visitFloat ("eq_highfreq", p.eqHighFreq);
    v.visitFloat ("eq_midq", p.eqMidQ);
    v.visitInt   ("wah_on", p.wahOn);
    v.visitFloat ("wah_rate", p.wahRate);
    v.visitFloat ("wah_depth", p.wahDepth);
    v.visitFloat ("wah_reso", p.wahReso);
    v.visitFloat ("wah_mix", p.wahMix);
    v.visitInt   ("dist_on", p.distOn);
    v.visitInt   ("dist_type", p.distType);
    v.visitFloat ("dist_drive", p.distDrive);
    v.visitFloat ("dist_tone", p.distTone);
    v.visitFloat ("dist_mix", p.distMix);
    v.visitInt   ("amp_on", p.ampOn);
    v.visitFloat ("amp_gain", p.ampGain);
    v.visitFloat ("amp_bass", p.ampBass);
    v.visitFloat ("amp_treble", p.ampTreble);
    v.visitFloat ("amp_level", p.ampLevel);
    v.visitInt   ("comp_on", p.compOn);
    v.visitFloat ("comp_threshold", p.compThreshold);
    v.visitFloat ("comp_ratio", p.compRatio);
    v.visitFloat ("comp_attack", p.compAttack);
    v.visitFloat ("comp_release", p.compRelease);
    v.visitFloat ("comp_makeup", p.compMakeup);
    v.visitInt   ("comp_sidechain", p.compSidechain);
    v.visitInt   ("mod_on", p.modOn);
    v.visitInt   ("mod_type", p.modType);
    v.visitFloat ("mod_rate", p.modRate);
    v.visitFloat ("mod_depth", p.modDepth);
    v.visitFloat ("mod_feedback", p.modFeedback);
    v.visitFloat ("mod_mix", p.modMix);
    v.visitInt   ("crush_on", p.crushOn);
    v.visitFloat ("crush_bits", p.crushBits);
    v.visitFloat ("crush_rate", p.crushRate);
    v.visitFloat ("crush_mix", p.crushMix);
    v.visitInt   ("limit_on", p.limitOn);
    v.visitFloat ("limit_gain", p.limitGain);
    v.visitFloat ("limit_ceiling", p.limitCeiling);
    v.visitFloat ("limit_release", p.limitRelease);
    v.visitInt   ("delay_on", p.delayOn);
    v.visitFloat ("delay_time", p.delayTime);
    v.visitFloat ("delay_feedback", p.delayFeedback);
    v.visitFloat ("delay_mix", p.delayMix);
    v.visitInt   ("spool_on", p.spoolOn);
    v.visitInt   ("spool_mode", p.spoolMode);
    v.visitInt   ("spool_sync", p.spoolSync);
    v.visitInt   ("spool_division", p.spoolDivision);
    v.visitFloat ("spool_slicems", p.spoolSliceMs);
    v.visitFloat ("spool_chance", p.spoolChance);
    v.visitFloat ("spool_repeats", p.spoolRepeats);
    v.visitFloat ("spool_shuffle", p.spoolShuffle);
    v.visitFloat ("spool_reverse", p.spoolReverse);
    v.visitFloat ("spool_octave", p.spoolOctave);
    v.visitFloat ("spool_warp", p.spoolWarp);
    v.visitFloat ("spool_length", p.spoolLength);
    v.visitFloat ("spool_speed", p.spoolSpeed);
    v.visitFloat ("spool_input", p.spoolInput);
    v.visitFloat ("spool_feedback", p.spoolFeedback);
    v.visitFloat ("spool_wear", p.spoolWear);
    v.visitFloat ("spool_drive", p.spoolDrive);
    v.visitFloat ("spool_wow", p.spoolWow);
    v.visitFloat ("spool_wowrate", p.spoolWowRate);
    v.visitFloat ("spool_flutter", p.spoolFlutter);
    v.visitFloat ("spool_tension", p.spoolTension);
    v.visitFloat ("spool_damage", p.spoolDamage);
    v.visitFloat ("spool_splice", p.spoolSplice);
    v.visitFloat ("spool_hiss", p.spoolHiss);
    v.visitFloat ("spool_gap", p.spoolGap);
    v.visitFloat ("spool_width", p.spoolWidth);
    v.visitFloat ("spool_mix", p.spoolMix);
    v.visitFloat ("spool_output", p.spoolOutput);
    v.visitInt   ("reverb_on", p.reverbOn);
    v.visitFloat ("reverb_size", p.reverbSize);
    v.visitFloat ("reverb_damp", p.reverbDamp);
    v.visitFloat ("reverb_width", p.reverbWidth);
    v.visitFloat ("reverb_mix", p.reverbMix);

    static constexpr const char* orderKeys[EffectParams::numOrderSlots] =
        { "fx_order0", "fx_order1", "fx_order2", "fx_order3", "fx_order4", "fx_order5",
          "fx_order6", "fx_order7", "fx_order8", "fx_order9", "fx_order10" };

    for (int i = 0; i < EffectParams::numOrderSlots; ++i)
        v.visitInt (orderKeys[i], p.fxOrder[i]);
}

/*
 * Flattens the SpoolParams of one preset into a NamedValueSet, the form that SpoolPanel's
 * applyPreset callback takes.
 */
#include "panels/SpoolPresetProperties.h"
#include "engine/spool/SpoolParams.h"

juce::NamedValueSet spoolPresetProperties (int index)
{
    const SpoolParams p = spoolPresetParams (index);
    juce::NamedValueSet set;
    // A fixed 1, not read from the preset, so a set applied from here carries Spool switched on.
    set.set ("spool_on", 1);
    set.set ("spool_mode", p.mode);
    set.set ("spool_sync", p.sync ? 1 : 0);
    set.set ("spool_division", p.division);
    const std::pair<const char*, float> floats[] = {
        { "spool_slicems", p.sliceMs }, { "spool_chance", p.chance }, { "spool_repeats", p.repeats },
        { "spool_shuffle", p.shuffle }, { "spool_reverse", p.reverse }, { "spool_octave", p.octave },
        { "spool_warp", p.warp }, { "spool_length", p.length }, { "spool_speed", p.speed },
        { "spool_input", p.input }, { "spool_feedback", p.feedback }, { "spool_wear", p.wear },
        { "spool_drive", p.drive }, { "spool_wow", p.wow }, { "spool_wowrate", p.wowRate },
        { "spool_flutter", p.flutter }, { "spool_tension", p.tension }, { "spool_damage", p.damage },
        { "spool_splice", p.splice }, { "spool_hiss", p.hiss }, { "spool_gap", p.gap },
        { "spool_width", p.width }, { "spool_mix", p.mix }, { "spool_output", p.output } };
    // Setting a key that is already there replaces its value, so a key listed twice would keep
    // only the later one. Widening is exact: 0.1f arrives as about 0.1000000015, not 0.1.
    for (const auto& [key, value] : floats)
        set.set (key, (double) value);
    return set;
}

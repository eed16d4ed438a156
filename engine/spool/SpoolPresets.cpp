/*
 * Keeps the twelve presets in two tables, one row per preset, and expands a chosen row into a
 * complete SpoolParams. The menu names are gathered by walking the same tables in the same order,
 * so a name's position is also the index that spoolPresetParams expects. Two small lookups turn a
 * slice division index into its label and its length in beats. Indices out of range are limited to
 * the nearest end, not rejected.
 */
#include "engine/spool/SpoolParams.h"

namespace
{
// The 11 is the last of 7 + 5 rows written as a literal, so it must change with the tables: -3
// gives 0 and 40 gives 11.
int presetIndex (int index) noexcept { return index < 0 ? 0 : (index > 11 ? 11 : index); }

// Rows are filled by position, and nearly every member is a float, so swapping two members or two
// columns still compiles but gives wrong settings.
struct ChopPreset
{
    const char* name;
    int division;
    float chance, repeats, shuffle, reverse, octave, warp, length, wear, drive, wow, flutter, tension, damage, hiss, width;
};

struct LoopPreset
{
    const char* name;
    float length, speed, feedback, wear, drive, wow, flutter, tension, damage, hiss, mix;
};

const ChopPreset chopPresets[] = {
    { "Warped tape",    2, 0.35f, 0.5f,  0.3f, 0.2f,  0.1f,  0.85f, 4, 0.45f, 0.4f,  0.8f, 0.3f,  0.3f,  0.3f,  0.25f, 0.3f },
    { "Stutter",        1, 0.35f, 0.85f, 0.0f, 0.0f,  0.0f,  0.0f,  2, 0.1f,  0.15f, 0.1f, 0.05f, 0.0f,  0.0f,  0.05f, 0.2f },
    { "Shuffle",        2, 0.6f,  0.2f,  0.9f, 0.1f,  0.0f,  0.1f,  4, 0.15f, 0.2f,  0.2f, 0.05f, 0.0f,  0.0f,  0.08f, 0.2f },
    { "Backwards",      3, 0.5f,  0.3f,  0.3f, 0.9f,  0.0f,  0.15f, 3, 0.2f,  0.2f,  0.2f, 0.05f, 0.0f,  0.05f, 0.08f, 0.3f },
    { "Octave ghosts",  2, 0.45f, 0.4f,  0.4f, 0.3f,  0.8f,  0.25f, 3, 0.3f,  0.2f,  0.4f, 0.1f,  0.05f, 0.05f, 0.15f, 0.4f },
    { "Haunted",        2, 0.5f,  0.6f,  0.6f, 0.45f, 0.35f, 0.7f,  4, 0.6f,  0.45f, 1.4f, 0.3f,  0.35f, 0.45f, 0.35f, 0.5f },
    { "Broken player",  1, 0.4f,  0.9f,  0.2f, 0.1f,  0.1f,  0.5f,  2, 0.4f,  0.35f, 0.9f, 0.3f,  0.5f,  0.5f,  0.25f, 0.3f },
};

const LoopPreset loopPresets[] = {
    { "Tape loop: clean",                  2.0f, 1.0f, 0.9f,  0.05f, 0.1f,  0.1f, 0.02f, 0.0f,  0.0f,  0.05f, 0.5f },
    { "Tape loop: Thrift store Walkman",   2.5f, 1.0f, 0.8f,  0.35f, 0.35f, 0.8f, 0.25f, 0.15f, 0.25f, 0.35f, 0.55f },
    { "Tape loop: dying tape",             3.0f, 0.9f, 0.97f, 0.7f,  0.5f,  1.2f, 0.3f,  0.3f,  0.6f,  0.5f,  0.7f },
    { "Tape loop: ambient wash",           6.0f, 0.5f, 0.95f, 0.45f, 0.2f,  0.5f, 0.1f,  0.05f, 0.1f,  0.25f, 0.65f },
    { "Tape loop: broken motor",           1.5f, 1.0f, 0.85f, 0.4f,  0.4f,  2.5f, 0.5f,  0.8f,  0.4f,  0.3f,  0.6f },
};
} // namespace

const juce::StringArray& spoolPresetNames()
{
    static const juce::StringArray names = [] {
        juce::StringArray list;
        for (auto& p : chopPresets)
            list.add (p.name);
        for (auto& p : loopPresets)
            list.add (p.name);
        return list;
    }();
    return names;
}

SpoolParams spoolPresetParams (int index)
{
    index = presetIndex (index);
    // Starts from the struct defaults, so fields without a column, such as input, gap and splice,
    // keep them.
    SpoolParams s;

    // The 7 is the number of chop rows. Adding or moving one also affects the index tests below
    // and the subtraction for the loop table.
    if (index < 7)
    {
        const auto& p = chopPresets[index];
        s.mode = 0;
        s.mix = 1.0f;
        s.division = p.division;
        s.chance = p.chance;
        s.repeats = p.repeats;
        s.shuffle = p.shuffle;
        s.reverse = p.reverse;
        s.octave = p.octave;
        s.warp = p.warp;
        s.length = p.length;
        s.wear = p.wear;
        s.drive = p.drive;
        s.wow = p.wow;
        s.flutter = p.flutter;
        s.tension = p.tension;
        s.damage = p.damage;
        s.hiss = p.hiss;
        s.width = p.width;

        if (index == 5)       // "Haunted" wobbles slower
            s.wowRate = 0.35f;
        if (index == 6)       // "Broken player" cuts in free time
        {
            s.sync = false;
            s.sliceMs = 90.0f;
        }
        return s;
    }

    // Indices 7 to 11 become rows 0 to 4: index 9 reads row 2, with a 3 second loop at speed 0.9.
    const auto& p = loopPresets[index - 7];
    s.mode = 1;
    s.length = p.length;
    s.speed = p.speed;
    s.feedback = p.feedback;
    s.wear = p.wear;
    s.drive = p.drive;
    s.wow = p.wow;
    s.flutter = p.flutter;
    s.tension = p.tension;
    s.damage = p.damage;
    s.hiss = p.hiss;
    s.mix = p.mix;
    return s;
}

namespace
{
int divisionIndex (int index) noexcept { return index < 0 ? 0 : (index > 5 ? 5 : index); }
}

const char* spoolDivisionName (int index) noexcept
{
    static const char* const names[] = { "1/32", "1/16", "1/8", "1/4", "1/2", "1 bar" };
    return names[divisionIndex (index)];
}

double spoolDivisionBeats (int index) noexcept
{
    // Counted in quarter notes, in step with the names above: index 2 is 0.5 beats, or 0.25 s at
    // 120 BPM.
    static const double beats[] = { 0.125, 0.25, 0.5, 1.0, 2.0, 4.0 };
    return beats[divisionIndex (index)];
}

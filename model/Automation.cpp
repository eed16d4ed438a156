/*
 * Maps setting keys to rows with ranges, and uses those rows to edit lanes, draw them and play
 * them back. For playback, a lane is first resolved to a byte offset inside a layer's settings;
 * applying it then evaluates the lane at a beat, clamps the value and stores it at that offset.
 * Evaluation relies on the points being sorted by time, which the editing functions restore after
 * each change. The song's tempo is edited as a lane too, but is converted from and back to the
 * song's own tempo fields.
 */
#include "model/Automation.h"
#include "model/EffectParamKeys.h"
#include "model/SettingField.h"
#include "model/TempoMap.h"
#include <algorithm>
#include <cmath>

namespace
{
    std::vector<AutomatableParameter> makeTable()
    {
        struct Row { const char* key; const char* name; double min, max; bool logScale, stepped, effect; };
        static const Row rows[] = {
            { "volume",         "Volume",           0.0,   1.0,     false, false, false },
            { "pan",            "Pan",              -1.0,  1.0,     false, false, false },
            { "cutoff",         "Filter cutoff",    20.0,  20000.0, true,  false, false },
            { "resonance",      "Filter resonance", 0.0,   1.0,     false, false, false },
            { "senda",          "Send A",           0.0,   1.0,     false, false, false },
            { "sendb",          "Send B",           0.0,   1.0,     false, false, false },
            { "sendc",          "Send C",           0.0,   1.0,     false, false, false },
            { "sendd",          "Send D",           0.0,   1.0,     false, false, false },
            { "vibamount",      "Vibrato depth",    0.0,   200.0,   false, false, false },
            { "morph",          "Wavetable morph",  0.0,   1.0,     false, false, false },
            { "noisemix",       "Noise",            0.0,   1.0,     false, false, false },
            { "wah_mix",        "Wah mix",          0.0,   1.0,     false, false, true },
            { "dist_on",        "Distortion on",    0.0,   1.0,     false, true,  true },
            { "dist_drive",     "Distortion drive", 0.0,   40.0,    false, false, true },
            { "delay_mix",      "Delay mix",        0.0,   1.0,     false, false, true },
            { "delay_feedback", "Delay feedback",   0.0,   0.95,    false, false, true },
            { "reverb_mix",     "Reverb mix",       0.0,   1.0,     false, false, true },
            { "spool_on",       "Spool on",         0.0,   1.0,     false, true,  true },
            { "spool_mix",      "Spool mix",        0.0,   1.0,     false, false, true },
            { "spool_chance",   "Spool chance",     0.0,   1.0,     false, false, true },
            { "spool_warp",     "Spool warp",       0.0,   1.0,     false, false, true },
            { "eq_low",         "EQ low",           -24.0, 24.0,    false, false, true },
            { "eq_high",        "EQ high",          -24.0, 24.0,    false, false, true },
            { "mod_mix",        "Modulation mix",   0.0,   1.0,     false, false, true },
            { "mod_rate",       "Modulation rate",  0.01,  10.0,    false, false, true },
            { "crush_bits",     "Crusher bits",     1.0,   16.0,    false, false, true },
            { "crush_mix",      "Crusher mix",      0.0,   1.0,     false, false, true },
            { "limit_gain",     "Limiter gain",     0.0,   30.0,    false, false, true },
        };

        std::vector<AutomatableParameter> table;
        // The effect flag has to agree with the key: resolveLaneTarget uses it to choose which
        // settings to search, and a key searched for in the wrong place is not found.
        for (auto& r : rows)
            table.push_back ({ r.key, r.name, r.min, r.max, r.logScale, r.stepped, r.effect });
        return table;
    }
}

const std::vector<AutomatableParameter>& automatableParameters()
{
    static const std::vector<AutomatableParameter> table = makeTable();
    return table;
}

const AutomatableParameter& tempoRow()
{
    static const AutomatableParameter row { "@tempo", "Song tempo (every track)", 40.0, 300.0, false, true, false };
    return row;
}

const AutomatableParameter* findAutomatableParameter (const juce::String& key) noexcept
{
    // The tempo row is kept out of the table, so code that lists automatableParameters never
    // offers it.
    if (key == "@tempo")
        return &tempoRow();
    for (auto& row : automatableParameters())
        if (row.key == key)
            return &row;
    return nullptr;
}

float laneValueAt (const AutomationLane& lane, double time, bool stepped) noexcept
{
    const auto& p = lane.points;
    if (p.empty())
        return 0.0f;
    // Together with the next test this leaves only times strictly between the first and last
    // point, so the search below always has a point on both sides.
    if (time <= p.front().time)
        return p.front().value;
    if (time >= p.back().time)
        return p.back().value;

    // The last point at or before the time; the first and last are handled above.
    const auto after = std::upper_bound (p.begin(), p.end(), time,
                                         [] (double t, const AutomationPoint& point) { return t < point.time; });
    // With several points at one time, this is the last of them: for points at 2, 4, 4 and 8, time
    // 4 starts from the second point at 4.
    const auto& a = *(after - 1);
    const auto& b = *after;
    // A segment shorter than the tolerance holds its first value, which keeps the division below
    // away from a near-zero length.
    if (stepped || b.time - a.time < boundaryTolerance)
        return a.value;

    // For points (4, 0.2) and (8, 0.6), time 5 gives the fraction 0.25 and the value 0.2 + 0.25 *
    // 0.4 = 0.3.
    const double fraction = (time - a.time) / (b.time - a.time);
    return a.value + (float) fraction * (b.value - a.value);
}

double clampToRow (const AutomatableParameter& row, double value) noexcept
{
    // NaN compares false with both limits, so jlimit would pass it on unchanged.
    if (std::isnan (value))
        return row.min;
    return juce::jlimit (row.min, row.max, value);
}

namespace
{
// The record that setting offsets are measured in.
const LayerSettings referenceSettings;
} // namespace

// Finds the setting in a reference record and keeps only its distance from the start of that
// record, so one target serves every LayerSettings. On false the target is left as it was.
bool resolveLaneTarget (const AutomationLane& lane, LaneTarget& target) noexcept
{
    const auto* row = findAutomatableParameter (lane.param);
    if (row == nullptr || lane.points.empty())
        return false;

    SettingFinder<true> finder (lane.param);
    if (row->effect)
        visitEffectParams (referenceSettings.effects, finder);
    else
        visitLayerParams (referenceSettings, finder);
    if (! finder.result.found())
        return false;

    // Byte pointers make the subtraction count bytes, which is the unit applyLaneTarget adds to
    // the address of a layer.
    const auto* base = reinterpret_cast<const char*> (&referenceSettings);
    const auto* field = finder.result.intField != nullptr ? reinterpret_cast<const char*> (finder.result.intField)
                                                          : reinterpret_cast<const char*> (finder.result.floatField);
    // Only pointers to the lane and row are kept, so edits to the lane's points show up without
    // resolving it again, but moving the lane itself, as a growing lane vector does, leaves the
    // target dangling.
    target.lane = &lane;
    target.row = row;
    target.offset = field - base;
    target.isInt = finder.result.intField != nullptr;
    return true;
}

void applyLaneTarget (const LaneTarget& target, LayerSettings& layer, double beat) noexcept
{
    // Clamping here also covers points that did not come through addAutomationPoint.
    const double value = clampToRow (*target.row, laneValueAt (*target.lane, beat, target.row->stepped));
    auto* field = reinterpret_cast<char*> (&layer) + target.offset;
    SettingField<false> setting;
    // isInt has to match the type of the field at the offset, since the cast cannot check it.
    if (target.isInt)
        setting.intField = reinterpret_cast<std::atomic<int>*> (field);
    else
        setting.floatField = reinterpret_cast<std::atomic<float>*> (field);
    setting.store (value);
}

// The stable order lets two points at one beat form a jump: the first ends the ramp before it and
// the second starts the next.
void sortLanePoints (AutomationLane& lane)
{
    std::stable_sort (lane.points.begin(), lane.points.end(),
                      [] (const AutomationPoint& a, const AutomationPoint& b) { return a.time < b.time; });
}

double laneValueForHeight (const AutomatableParameter& row, double height) noexcept
{
    const double h = juce::jlimit (0.0, 1.0, height);
    // The limit on max separates switches from other stepped rows: the tempo row is stepped too,
    // but with a maximum of 300 it takes the linear path, where height 0.5 gives 40 + 260 * 0.5 =
    // 170.
    if (row.stepped && row.max <= 1.0)
        return h >= 0.5 ? 1.0 : 0.0;
    // Equal height steps multiply the value by equal factors: for 20 to 20000, height 0.5 gives 20
    // * 1000^0.5, about 632. The row's minimum must be above zero.
    if (row.logScale)
        return row.min * std::pow (row.max / row.min, h);
    return row.min + (row.max - row.min) * h;
}

double laneHeightForValue (const AutomatableParameter& row, double value) noexcept
{
    double f = 0.0;
    // Raising the value to the minimum keeps the logarithm defined for zero and negative values.
    // For 20 to 20000, the value 200 gives log 10 / log 1000, a height of one third.
    if (row.logScale)
        f = std::log (std::max (value, row.min) / row.min) / std::log (row.max / row.min);
    else if (row.max > row.min)
        f = (value - row.min) / (row.max - row.min);
    return juce::jlimit (0.0, 1.0, f);
}

// Also returns false for a track outside 0 to numTracks - 1; in both cases the song is unchanged.
bool addAutomationPoint (Song& song, int track, const juce::String& key, double time, float value)
{
    const auto* row = findAutomatableParameter (key);
    if (row == nullptr || track < 0 || track >= Song::numTracks)
        return false;

    auto& lanes = song.lanes[(size_t) track];
    auto lane = std::find_if (lanes.begin(), lanes.end(), [&] (const AutomationLane& l) { return l.param == key; });
    if (lane == lanes.end())
    {
        lanes.push_back ({ key, {} });
        // Adding a lane may move the vector's storage, so the iterator is taken again.
        lane = lanes.end() - 1;
    }

    lane->points.push_back ({ time, (float) clampToRow (*row, (double) value) });
    // The point was appended and the sort is stable, so at a time already in use it lands after
    // the existing points.
    sortLanePoints (*lane);
    return true;
}

AutomationLane tempoLaneOf (const Song& song)
{
    AutomationLane lane { "@tempo", {} };
    // The song's base tempo has no beat of its own, so it is shown at beat 0; storeTempoLane takes
    // the first point back as that tempo.
    lane.points.push_back ({ 0.0, (float) song.bpm });
    for (auto& t : song.tempos)
        lane.points.push_back ({ t.beat, (float) t.bpm });
    return lane;
}

void storeTempoLane (Song& song, const AutomationLane& tempoLane)
{
    auto lane = tempoLane;
    sortLanePoints (lane);
    // Guarantees a first point for the code below, so an empty lane leaves just the song's own
    // tempo.
    if (lane.points.empty())
        lane.points.push_back ({ 0.0, (float) song.bpm });

    // Only the value of the first point is used, not its time: a first point at beat 4 with 90
    // sets the tempo from the start of the song.
    song.bpm = juce::jlimit (20.0, 400.0, (double) lane.points.front().value);
    song.tempos.clear();
    // Starts at 1 because the first point has become the bpm: points (0, 120), (8, 90), (4, 100)
    // give bpm 120 and the tempo points (4, 100), (8, 90) before normalising.
    for (size_t i = 1; i < lane.points.size(); ++i)
        song.tempos.push_back ({ lane.points[i].time, (double) lane.points[i].value });
    normaliseTempoList (song);
}

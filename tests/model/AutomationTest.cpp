/*
 * Checks automation from the table of parameters down to the setting that a lane moves. A key
 * finds its row, the row's range and scale turn editor heights into values and back, points are
 * clamped and sorted as they enter a song, and a resolved lane writes its value into a layer. The
 * tempo row goes its own way: lookup finds it under "@tempo", but its points are stored as the
 * song's bpm and tempo changes, and it cannot be resolved to a layer setting.
 */
#include "model/Automation.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "model/TempoMap.h"
#include <gtest/gtest.h>

// Keys must match in full, including case: "Volume" and a key with "@master" behind it find
// nothing.
TEST (Automation, TableHas28RowsInOrderAndLookupIsExact)
{
    const auto& table = automatableParameters();
    ASSERT_EQ (table.size(), 28u);
    EXPECT_EQ (table.front().key, "volume");
    EXPECT_EQ (table[2].name, "Filter cutoff");
    EXPECT_TRUE (table[2].logScale);
    EXPECT_EQ (table.back().key, "limit_gain");
    EXPECT_EQ (table.back().max, 30.0);

    struct Case { const char* key; bool found; bool stepped; bool effect; };
    // The rows for unknown keys leave out the last two fields, which are then false and not looked
    // at.
    const Case cases[] = {
        { "dist_on", true, true, true }, { "spool_on", true, true, true }, { "pan", true, false, false },
        { "delay_feedback", true, false, true }, { "Volume", false }, { "eq_low@master", false }, { "", false },
    };
    for (auto& c : cases)
    {
        const auto* row = findAutomatableParameter (c.key);
        ASSERT_EQ (row != nullptr, c.found) << c.key;
        if (row != nullptr)
        {
            EXPECT_EQ (row->stepped, c.stepped) << c.key;
            EXPECT_EQ (row->effect, c.effect) << c.key;
        }
    }
    // The tempo row is not one of the 28, yet the same lookup returns it, and as the very object
    // tempoRow() gives.
    const auto* tempo = findAutomatableParameter ("@tempo");
    ASSERT_EQ (tempo, &tempoRow());
    EXPECT_EQ (tempo->name, "Song tempo (every track)");
    EXPECT_TRUE (tempo->stepped);
}

// On the ramp, beat 1 is a quarter of the way from 0 to 1, so 0.25. A stepped lane still holds 0
// at beat 3.99 and changes at beat 4. Where two points share beat 2, the later one counts from
// that beat on: 0.8 at beat 2, then halfway to 1 at beat 3, so 0.9.
TEST (Automation, LaneValueHoldsOutsideInterpolatesOrStepsInside)
{
    const AutomationLane ramp { "volume", { { 0, 0 }, { 4, 1 } } };
    const AutomationLane single { "volume", { { 4, 0.5f } } };
    const AutomationLane doubled { "volume", { { 0, 0 }, { 2, 0.2f }, { 2, 0.8f }, { 4, 1 } } };
    struct Case { const AutomationLane* lane; double x; bool stepped; float value; };
    const Case cases[] = {
        { &single, -10, false, 0.5f }, { &single, 4, false, 0.5f }, { &single, 99, true, 0.5f },
        { &ramp, 1, false, 0.25f }, { &ramp, -1, false, 0 }, { &ramp, 5, false, 1 },
        { &ramp, 3.99, true, 0 }, { &ramp, 4, true, 1 },
        { &doubled, 2, false, 0.8f }, { &doubled, 3, false, 0.9f },
    };
    for (auto& c : cases)
        EXPECT_FLOAT_EQ (laneValueAt (*c.lane, c.x, c.stepped), c.value) << c.x;
    EXPECT_EQ (laneValueAt (AutomationLane {}, 1.0, false), 0.0f);
}

// Points on the same beat must keep their order, because the later of them decides the value from
// that beat on.
TEST (Automation, SortingIsStable)
{
    AutomationLane lane { "pan", { { 3, 1 }, { 1, 2 }, { 3, 3 }, { 1, 4 } } };
    sortLanePoints (lane);
    const std::vector<AutomationPoint> expected { { 1, 2 }, { 1, 4 }, { 3, 1 }, { 3, 3 } };
    EXPECT_EQ (lane.points, expected);
}

TEST (Automation, EditorValueMappingAndItsInverse)
{
    const auto& volume = *findAutomatableParameter ("volume");
    const auto& cutoff = *findAutomatableParameter ("cutoff");
    const auto& distOn = *findAutomatableParameter ("dist_on");
    const auto& eqLow = *findAutomatableParameter ("eq_low");

    // A logarithmic row has its geometric middle at half height: the root of 20 * 20000 is about
    // 632.5, where a linear scale would give about 10010.
    EXPECT_DOUBLE_EQ (laneValueForHeight (cutoff, 0.5), 20.0 * std::sqrt (1000.0));
    EXPECT_DOUBLE_EQ (laneValueForHeight (eqLow, 0.25), -12.0);
    // A switch turns on from half height, with no values in between.
    EXPECT_EQ (laneValueForHeight (distOn, 0.49), 0.0);
    EXPECT_EQ (laneValueForHeight (distOn, 0.5), 1.0);
    EXPECT_EQ (laneValueForHeight (volume, 1.7), 1.0);  // heights are clamped
    // The tempo row is stepped but not a switch, so it maps linearly.
    EXPECT_DOUBLE_EQ (laneValueForHeight (tempoRow(), 0.5), 170.0);

    // Steps of 0.125 are exact in binary, so the loop reaches 1.0 itself and tests both ends of
    // the range.
    for (double h = 0.0; h <= 1.0; h += 0.125)
    {
        EXPECT_NEAR (laneHeightForValue (cutoff, laneValueForHeight (cutoff, h)), h, 1e-12);
        EXPECT_NEAR (laneHeightForValue (eqLow, laneValueForHeight (eqLow, h)), h, 1e-12);
    }
    // Zero has no finite logarithm, so the value must be held at the row's minimum before it is
    // scaled.
    EXPECT_EQ (laneHeightForValue (cutoff, 0.0), 0.0);  // below min: the bottom
    EXPECT_EQ (laneHeightForValue (volume, 3.0), 1.0);
}

TEST (Automation, AddingAPointMakesTheLaneClampsAndSorts)
{
    Song s;
    // An unknown key is refused before a lane is made, so the track stays without one.
    EXPECT_FALSE (addAutomationPoint (s, 2, "nonsense", 1.0, 0.5f));
    EXPECT_TRUE (s.lanes[2].empty());

    EXPECT_TRUE (addAutomationPoint (s, 2, "volume", 4.0, 7.0f));
    // The second point joins the lane that the first one made and goes in front of it; 7 is held
    // at 1 and -3 at 0.
    EXPECT_TRUE (addAutomationPoint (s, 2, "volume", 1.0, -3.0f));
    ASSERT_EQ (s.lanes[2].size(), 1u);
    const std::vector<AutomationPoint> expected { { 1.0, 0.0f }, { 4.0, 1.0f } };
    EXPECT_EQ (s.lanes[2][0].points, expected);
}

TEST (Automation, TempoLaneStoresBpmAndNormalisedTempoPoints)
{
    Song s;
    // The song's starting tempo becomes a point of its own ahead of the change at beat 8, hence
    // two points.
    s.tempos = { { 8.0, 90.0 } };
    auto lane = tempoLaneOf (s);
    ASSERT_EQ (lane.points.size(), 2u);
    EXPECT_EQ (lane.points[0].value, 120.0f);

    // The points are out of order, so storing must sort them before it picks the first: beat 2 is
    // the earliest although it is listed second.
    lane.points = { { 16.0, 5.0f }, { 2.0, 500.0f }, { 4.0, 80.0f } };
    storeTempoLane (s, lane);
    EXPECT_EQ (s.bpm, 400.0);  // the earliest point, clamped, at beat 0
    const std::vector<TempoPoint> expected { { 4.0, 80.0 } };  // 5 bpm is dropped
    EXPECT_EQ (s.tempos, expected);

    // A lane without points keeps the starting tempo and removes the changes.
    storeTempoLane (s, { "@tempo", {} });
    EXPECT_EQ (s.bpm, 400.0);
    EXPECT_TRUE (s.tempos.empty());
}

// Every row must name a setting that its target really has, or the lane would do nothing.
TEST (Automation, EveryRowNamesASettingOfItsTarget)
{
    auto effects = std::make_unique<EffectParams>();
    auto layer = std::make_unique<LayerSettings>();
    for (auto& row : automatableParameters())
    {
        // The middle of the range is a valid number for any row; only the setter's answer, whether
        // it knows the key, matters here.
        const double value = (row.min + row.max) / 2.0;
        const bool known = row.effect ? setEffectParam (*effects, row.key, value) : setLayerParam (*layer, row.key, value);
        EXPECT_TRUE (known) << row.key;
    }
}

// A lane resolved once moves the very setting its key names, and applying it keeps the
// value inside the row's range whatever the lane holds.
TEST (Automation, ResolvedLanesMoveTheirSettingWithinTheRowsRange)
{
    for (auto& row : automatableParameters())
    {
        // 1e30 still fits in a float, so the two large values reach the lane as finite numbers.
        // NaN fails every comparison and needs care when clamping; it must end at the row's
        // minimum.
        for (const double wild : { 1.0e30, -1.0e30, std::nan ("") })
        {
            const AutomationLane lane { row.key, { { 0.0, (float) wild } } };
            LaneTarget target;
            ASSERT_TRUE (resolveLaneTarget (lane, target)) << row.key;
            auto layer = std::make_unique<LayerSettings>();
            // A lane with one point has the same value everywhere, so the position 1.0 has no
            // influence.
            applyLaneTarget (target, *layer, 1.0);
            const double stored = row.effect ? getEffectParam (layer->effects, row.key) : getLayerParam (*layer, row.key);
            const double expected = std::isnan (wild) || wild < 0.0 ? row.min : row.max;
            // The tolerance grows with the value because settings are stored as floats: up to 0.02
            // at 20000, but 1e-6 for values up to 1.
            EXPECT_NEAR (stored, expected, 1e-6 * std::max (1.0, std::abs (expected))) << row.key << " " << wild;
        }
    }

    LaneTarget target;
    EXPECT_FALSE (resolveLaneTarget ({ "volume", {} }, target)) << "a lane without points moves nothing";
    EXPECT_FALSE (resolveLaneTarget ({ "no_such_key", { { 0.0, 1.0f } } }, target));
    EXPECT_FALSE (resolveLaneTarget ({ "@tempo", { { 0.0, 90.0f } } }, target)) << "the tempo is not a layer's";
}

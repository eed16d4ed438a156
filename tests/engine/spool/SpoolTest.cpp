/*
 * Runs the Spool in its two modes, 0 for chopping the recent past and 1 for a tape loop, and
 * checks the output, the tape contents and the reported state. Most tests start from a SpoolRig,
 * which owns a prepared Spool with a tape, and from cleanTape, then change just the settings under
 * test. Successive runs on one rig continue the same tape. The songClock is shared between tests,
 * so those that measure against the tempo store it first.
 */
#include "engine/spool/Spool.h"
#include "engine/playback/SongClock.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SoundMeasure.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// Settings that leave the tape's colour out (no wow, flutter, drag, wear, drive, hiss,
// dropouts or splice), so what is measured is the tape transport alone.
SpoolParams cleanTape (int mode)
{
    SpoolParams p;
    p.mode = mode;
    // At chance zero mode 0 hands its input through, so tests that want chops must raise this
    // again.
    p.chance = 0.0f;
    p.warp = 0.0f;
    p.wow = p.flutter = p.tension = 0.0f;
    p.wear = p.drive = p.hiss = p.damage = p.splice = 0.0f;
    p.width = 0.0f;
    // Fully wet, so the output holds no dry sound that could hide what the tape does.
    p.mix = 1.0f;
    return p;
}

// Keeps one Spool together with its press counts, so that a test can change settings or press a
// button between two runs without losing the tape.
struct SpoolRig
{
    SpoolRig()
    {
        spool.prepare (rate);
        // The tape is a separate step after prepare; without it process would leave the sound as
        // it is.
        spool.ensureTape();
    }

    // Runs a mono signal through in blocks; returns the left output.
    std::vector<float> run (const std::vector<float>& in, const SpoolParams& p, int blockSize = 256)
    {
        std::vector<float> l = in, r = in;
        for (size_t start = 0; start < in.size(); start += (size_t) blockSize)
        {
            // The last block may be shorter: 4800 samples in blocks of 256 make 18 full blocks and
            // one of 192.
            const int n = (int) std::min ((size_t) blockSize, in.size() - start);
            spool.process (l.data() + start, r.data() + start, n, p, clears, reseeds);
        }
        return l;
    }

    Spool spool;
    // These are running counts, not flags: a press is shown by raising the number, and leaving it
    // alone asks for nothing new.
    int clears = 0, reseeds = 0;
};

std::vector<float> constant (size_t count, float value) { return std::vector<float> (count, value); }

// Counts the left tape's non-zero samples. A recorded zero looks the same as an unwritten
// position, so exact counts need an input that never touches zero, such as a constant.
int writtenPositions (const Spool& s)
{
    int count = 0;
    for (float x : s.getTapes()->left)
        count += x != 0.0f ? 1 : 0;
    return count;
}
} // namespace

TEST (Spool, PassesSoundUnchangedUntilItsTapeExists)
{
    Spool spool;
    spool.prepare (rate);
    EXPECT_FALSE (spool.hasTape());

    auto in = sound::sine (300.0, rate, 2048);
    auto left = in, right = in;
    spool.process (left.data(), right.data(), 2048, cleanTape (0), 0, 0);
    EXPECT_EQ (left, in);
    EXPECT_EQ (right, in);
    EXPECT_EQ (spool.getLoopLength(), 0);

    spool.ensureTape();
    ASSERT_TRUE (spool.hasTape());
    // Eight seconds at 48000 Hz are 384000 samples; the tape holds 16 positions more than that.
    EXPECT_EQ (spool.getCapacity(), 384016);
    EXPECT_EQ (spool.getTapes()->left.size(), 384016u);
    spool.process (left.data(), right.data(), 2048, cleanTape (1), 0, 0);
    EXPECT_EQ (spool.getMode(), 1);
    EXPECT_EQ (spool.getLoopLength(), 96000);
}

TEST (Spool, MixZeroIsExactlyDryInBothModes)
{
    for (int mode : { 0, 1 })
    {
        SpoolRig rig;
        SpoolParams p; // the full tape colour, but no wet share
        p.mode = mode;
        p.mix = 0.0f;
        p.chance = 1.0f;
        const auto in = sound::sine (220.0, rate, 24000, 0.7f);
        // Compared for exact equality: with no wet share, even a rounding difference in the dry
        // path fails.
        EXPECT_EQ (rig.run (in, p), in) << "mode " << mode;
        EXPECT_GT (writtenPositions (rig.spool), 10000) << "the tape still records, mode " << mode;
    }
}

TEST (Spool, ChopWithChanceZeroPassesTheInputUndelayed)
{
    SpoolRig rig;
    const auto in = sound::sine (440.0, rate, 48000, 0.5f);
    const auto out = rig.run (in, cleanTape (0));
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (out[i], in[i], 1.0e-6f) << i;
}

TEST (Spool, ChopsReplayTheRecentPast)
{
    // With every slice chopped the output departs from the input, but stays the input's
    // material (bounded, and only where there was sound).
    SpoolRig rig;
    auto p = cleanTape (0);
    p.chance = 1.0f;
    p.repeats = 1.0f;
    p.reverse = 0.5f;
    p.octave = 0.5f;
    p.shuffle = 0.5f;
    // Fixes the tempo so that the slices do not depend on what an earlier test left in the shared
    // clock.
    songClock.store (120.0, 0.0, false);
    const auto in = sound::sine (440.0, rate, 96000, 0.5f);
    const auto out = rig.run (in, p);

    double difference = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
        difference += std::abs (out[i] - in[i]);
    EXPECT_GT (difference / (double) in.size(), 0.01);
    // The input peaks at 0.5, so this leaves some room for overlapping slices but not for two
    // adding up in full.
    EXPECT_LT (sound::peak (out), 0.6f);
}

TEST (Spool, ClearFadesOutIn10msAndBackIn5ms)
{
    SpoolRig rig;
    const auto p = cleanTape (0);
    // A steady 0.5 goes in first, so that afterwards the output divided by 0.5 is the gain itself.
    rig.run (constant (4800, 0.5f), p);

    rig.clears += 2; // two presses between blocks count as one clear
    // One single block, so the clear is seen at its first sample and an index into the output is
    // the time since the press.
    const auto out = rig.run (constant (2400, 0.5f), p, 2400);

    // The gain falls by 1/480 per sample, reaches 0 at sample 480, then climbs by 1/240.
    EXPECT_NEAR (out[240], 0.25f, 1.0e-3f);
    EXPECT_NEAR (out[480], 0.0f, 1.0e-3f);
    EXPECT_NEAR (out[480 + 120], 0.25f, 1.0e-3f);
    EXPECT_NEAR (out[480 + 240], 0.5f, 1.0e-3f);
    EXPECT_NEAR (out[2000], 0.5f, 1.0e-6f);
    for (size_t i = 1; i < 480; ++i)
        ASSERT_LT (out[i], out[i - 1]);
}

TEST (Spool, TapeLoopSpeedWritesEverySecondPositionOrTwice)
{
    struct Case { float speed; int expected; };
    for (auto c : { Case { 0.5f, 2400 }, Case { 1.0f, 4800 }, Case { 2.0f, 9600 } })
    {
        SpoolRig rig;
        auto p = cleanTape (1);
        p.speed = c.speed;
        rig.run (constant (4800, 0.5f), p);
        // The record head moves by the speed per sample: 4800 samples cover 2400 positions at 0.5
        // and 9600 at 2.0, where the positions between two steps must be filled too.
        EXPECT_NEAR (writtenPositions (rig.spool), c.expected, 2) << "speed " << c.speed;
        // The view gives the head as a fraction of the loop: at speed 1, 4800 of 96000 is 0.05.
        EXPECT_NEAR (rig.spool.getViewRecordHead() * rig.spool.getLoopLength(), c.expected, 2) << "speed " << c.speed;
    }
}

TEST (Spool, TapeLoopPlaysBackWhatItRecordedOneGapLater)
{
    SpoolRig rig;
    auto p = cleanTape (1);
    p.length = 0.25f; // 12000 samples
    p.gap = 0.5f;     // play head 6000 samples behind
    // Without feedback no recirculated copy can compete with the first playback for the peak.
    p.feedback = 0.0f;
    p.mix = 1.0f;

    std::vector<float> in (24000, 0.0f);
    in[1000] = 0.5f;
    const auto out = rig.run (in, p);

    const auto peakAt = (size_t) (std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - out.begin());
    // Recorded at sample 1000 and played 6000 samples later, the impulse comes out at 7000.
    EXPECT_NEAR ((double) peakAt, 7000.0, 2.0);
    EXPECT_NEAR (std::abs (out[peakAt]), 0.5f, 0.05f);
}

TEST (Spool, HoldFreezesTheTape)
{
    for (int mode : { 0, 1 })
    {
        SpoolRig rig;
        auto p = cleanTape (mode);
        // Half a second is 24000 samples, so the first run lasts one full turn of the tape loop.
        p.length = 0.5f;
        rig.run (sound::sine (200.0, rate, 24000), p);
        // A copy, not a reference, so it keeps the state from before Hold.
        const auto before = rig.spool.getTapes()->left;
        p.hold = true;
        // A different frequency from the one on the tape, so anything still being recorded would
        // change the samples.
        const auto out = rig.run (sound::sine (500.0, rate, 24000), p);
        EXPECT_EQ (rig.spool.getTapes()->left, before) << "mode " << mode;
        EXPECT_GT (sound::rms (out), 0.05) << "the held tape keeps playing, mode " << mode;
    }
}

TEST (Spool, TapeLoopLengthChangesOnlyAfterResting50ms)
{
    SpoolRig rig;
    auto p = cleanTape (1);
    rig.run (constant (4800, 0.25f), p);
    EXPECT_EQ (rig.spool.getLoopLength(), 96000);

    p.length = 4.0f;
    rig.run (constant (2304, 0.25f), p); // 48 ms: still resting
    EXPECT_EQ (rig.spool.getLoopLength(), 96000);
    // Resting time adds up over the runs: 2304 and 2048 samples make 4352, past the 2400 that 50
    // ms last.
    rig.run (constant (2048, 0.25f), p);
    EXPECT_EQ (rig.spool.getLoopLength(), 192000);

    p.length = 20.0f; // longer than the tape: 8 seconds
    rig.run (constant (9600, 0.25f), p);
    EXPECT_EQ (rig.spool.getLoopLength(), 384000);
}

TEST (Spool, SwitchingModeFadesAndStartsFromAnEmptyTape)
{
    SpoolRig rig;
    auto p = cleanTape (0);
    rig.run (constant (4800, 0.5f), p);
    EXPECT_EQ (rig.spool.getMode(), 0);

    p.mode = 1;
    // The play head is now a whole loop, 96000 samples, behind the record head, so nothing
    // recorded during this test can come back before it ends.
    p.gap = 1.0f;
    const auto out = rig.run (constant (4800, 0.5f), p, 4800);
    EXPECT_EQ (rig.spool.getMode(), 1);
    EXPECT_EQ (rig.spool.getLoopLength(), 96000);
    EXPECT_NEAR (out[240], 0.25f, 1.0e-3f); // halfway through the 10 ms fade
    EXPECT_NEAR (out[480], 0.0f, 1.0e-3f);

    // From the next block the tape loop plays its new, still empty loop.
    const auto next = rig.run (constant (4800, 0.5f), p, 4800);
    EXPECT_LT (sound::peak (next), 1.0e-3f);
}

TEST (Spool, ReseedDrawsNewDamageAtOnce)
{
    SpoolRig rig;
    auto p = cleanTape (1);
    rig.run (constant (512, 0.1f), p);
    std::vector<double> before;
    for (int i = 0; i < rig.spool.getDamageSpotCount(); ++i)
        before.push_back (rig.spool.getDamageSpot (i).position);

    std::vector<float> overviewBefore;
    for (int bin = 0; bin < Spool::overviewBins; ++bin)
        overviewBefore.push_back (rig.spool.getDamageOverview (bin));

    rig.reseeds++;
    // A single block has to be enough for the new count to take effect.
    rig.run (constant (256, 0.1f), p);
    std::vector<double> after;
    for (int i = 0; i < rig.spool.getDamageSpotCount(); ++i)
        after.push_back (rig.spool.getDamageSpot (i).position);
    // The whole lists are compared, so a change in the number of spots counts as new damage as
    // well.
    EXPECT_NE (before, after);
    EXPECT_GE (after.size(), 8u);
    EXPECT_LE (after.size(), 24u);

    std::vector<float> overviewAfter;
    for (int bin = 0; bin < Spool::overviewBins; ++bin)
        overviewAfter.push_back (rig.spool.getDamageOverview (bin));
    EXPECT_NE (overviewBefore, overviewAfter);
}

TEST (Spool, DamageIsDeepestAtEachSpotAndNoneAwayFromThem)
{
    Spool spool;
    // The damage map comes from prepare alone; no tape is needed to read it.
    spool.prepare (rate);
    for (int i = 0; i < spool.getDamageSpotCount(); ++i)
    {
        const auto& spot = spool.getDamageSpot (i);
        // At least the depth rather than equal to it, since a neighbouring spot may reach over
        // this one.
        EXPECT_GE (spool.damageAt (spot.position), spot.depth - 1.0e-6f);
        EXPECT_GT (spool.damageAt (spot.position + 0.5 * spot.halfWidth), 0.0f);
    }

    // Far from every spot there is no damage at all.
    int undamaged = 0;
    // Steps of 97 over 384016 positions give 3959 probes, and the last check wants more than 3000
    // of them undamaged, so the spots cannot cover most of the tape.
    for (double x = 0; x < spool.getCapacity(); x += 97.0)
    {
        bool near = false;
        // The comparison is strict: exactly at a spot's half width the damage must already be
        // zero.
        for (int i = 0; i < spool.getDamageSpotCount(); ++i)
            near |= std::abs (x - spool.getDamageSpot (i).position) < spool.getDamageSpot (i).halfWidth;
        if (! near)
        {
            ASSERT_EQ (spool.damageAt (x), 0.0f) << x;
            ++undamaged;
        }
        else
            ASSERT_GT (spool.damageAt (x), 0.0f) << x;
    }
    EXPECT_GT (undamaged, 3000);
}

TEST (Spool, EverySpoolStartsWithTheSameDamageMap)
{
    Spool a, b;
    a.prepare (rate);
    b.prepare (rate);
    ASSERT_EQ (a.getDamageSpotCount(), b.getDamageSpotCount());
    for (int i = 0; i < a.getDamageSpotCount(); ++i)
        EXPECT_EQ (a.getDamageSpot (i).position, b.getDamageSpot (i).position);

    a.prepare (rate); // a second prepare continues the random sequence
    EXPECT_NE (a.getDamageSpot (0).position, b.getDamageSpot (0).position);
}

TEST (Spool, InputAtMinus60RecordsNothing)
{
    struct Case { float inputDb; bool records; };
    // At -60 dB a plain gain would still write 0.5 * 0.001 = 0.0005, which counts as written. An
    // empty tape therefore shows that the bottom of the range is fully off, while -59 still
    // records.
    for (auto c : { Case { -60.0f, false }, Case { -59.0f, true } })
    {
        SpoolRig rig;
        auto p = cleanTape (1);
        p.input = c.inputDb;
        rig.run (constant (4800, 0.5f), p);
        EXPECT_EQ (writtenPositions (rig.spool) > 0, c.records) << c.inputDb;
    }
}

TEST (Spool, FullColourStaysBoundedAndAllocatesNothing)
{
    for (int preset = 0; preset < 12; ++preset)
    {
        SpoolRig rig;
        auto p = spoolPresetParams (preset);
        // Above 1 the loop gains level on every pass, so only the Spool's own limiting can keep
        // the sound bounded.
        p.feedback = 1.1f;
        const auto in = sound::sine (330.0, rate, 256, 0.8f);
        // These buffers are created before the counter starts, so that only allocations made while
        // processing are counted.
        std::vector<float> l (256), r (256);
        float worst = 0.0f;

        AllocationCounter counter;
        for (int block = 0; block < 600; ++block)
        {
            std::copy (in.begin(), in.end(), l.begin());
            std::copy (in.begin(), in.end(), r.begin());
            p.hold = (block / 100) % 2 == 1;
            // Over the 600 blocks the clear count rises at 150, 300 and 450 and the reseed count
            // at 200 and 400, while Hold switches every 100 blocks, so these events meet in
            // different combinations.
            rig.spool.process (l.data(), r.data(), 256, p, block / 150, block / 200);
            worst = std::max (worst, std::max (sound::peak (l), sound::peak (r)));
        }
        EXPECT_EQ (counter.count(), 0u) << spoolPresetNames()[preset];
        EXPECT_TRUE (std::isfinite (worst));
        EXPECT_LT (worst, 8.0f) << spoolPresetNames()[preset];
    }
}

TEST (SpoolPresets, NamesAndValues)
{
    const auto& names = spoolPresetNames();
    ASSERT_EQ (names.size(), 12);
    EXPECT_EQ (names[0], "Warped tape");
    EXPECT_EQ (names[6], "Broken player");
    EXPECT_EQ (names[7], "Tape loop: clean");
    EXPECT_EQ (names[11], "Tape loop: broken motor");

    // A preset number outside the list gives the nearest end: -3 the first preset, 40 the last.
    EXPECT_EQ (spoolPresetParams (-3).warp, spoolPresetParams (0).warp);
    EXPECT_EQ (spoolPresetParams (40).wow, 2.5f);
    EXPECT_EQ (spoolPresetParams (5).wowRate, 0.35f);
    EXPECT_FALSE (spoolPresetParams (6).sync);
    EXPECT_EQ (spoolPresetParams (6).sliceMs, 90.0f);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (spoolPresetParams (i).mode, 0);
        EXPECT_EQ (spoolPresetParams (i).mix, 1.0f);
    }
    EXPECT_EQ (spoolPresetParams (9).mode, 1);
    EXPECT_EQ (spoolPresetParams (9).feedback, 0.97f);
    EXPECT_EQ (spoolPresetParams (10).mix, 0.65f);
    EXPECT_EQ (spoolPresetParams (10).gap, 1.0f); // left at its default

    // Division numbers are limited in the same way. Number 1 is a quarter of a beat, which at 120
    // bpm and 48000 Hz is 6000 samples.
    EXPECT_STREQ (spoolDivisionName (-2), "1/32");
    EXPECT_STREQ (spoolDivisionName (5), "1 bar");
    EXPECT_EQ (spoolDivisionBeats (1), 0.25);
    EXPECT_EQ (spoolDivisionBeats (9), 4.0);
}

TEST (Spool, ChopWindowFollowsTheLengthSetting)
{
    SpoolRig rig;
    auto p = cleanTape (0);
    songClock.store (120.0, 0.0, false);
    p.length = 2.0f;
    rig.run (constant (512, 0.1f), p);
    EXPECT_NEAR (rig.spool.getViewLoopSeconds(), 2.0f, 1e-4f);

    // The tape holds 8 seconds, so a window of 50 is cut to 4.
    p.length = 50.0f; // at most half the tape
    rig.run (constant (512, 0.1f), p);
    EXPECT_NEAR (rig.spool.getViewLoopSeconds(), 4.0f, 1e-3f);
}

TEST (Spool, HeldChopsReplayTheFrozenSlicesOldestFirst)
{
    // In time at 120 beats per minute with "1/16": slices of 6000 samples; a 0.5 s window
    // holds four of them. Eight slices of rising level go onto the tape, then Hold.
    songClock.store (120.0, 0.0, false);
    SpoolRig rig;
    auto p = cleanTape (0);
    p.sync = true;
    p.division = 1;
    p.length = 0.5f;
    // With repeats, reverse, octave and shuffle at zero, each slice plays once, forwards, at its
    // own pitch and in order, so its level identifies it.
    p.repeats = 0.0f;
    p.reverse = 0.0f;
    p.octave = 0.0f;
    p.shuffle = 0.0f;

    std::vector<float> in;
    for (int slice = 0; slice < 8; ++slice)
        in.insert (in.end(), 6000, 0.1f * (float) (slice + 1));
    // Blocks as long as a slice make Hold begin exactly on a slice boundary.
    rig.run (in, p, 6000);

    p.hold = true;
    // The input is silent, so every level heard comes from the tape. The window holds the last
    // four slices, 0.5 to 0.8, and eight slices of output go through it twice.
    const auto out = rig.run (std::vector<float> (6000 * 8, 0.0f), p, 6000);
    const float expected[] = { 0.5f, 0.6f, 0.7f, 0.8f, 0.5f, 0.6f, 0.7f, 0.8f };
    // Read in the middle of each slice, 3000 samples from either edge, where no fade between
    // slices reaches.
    for (int slice = 0; slice < 8; ++slice)
        EXPECT_NEAR (out[(size_t) (slice * 6000 + 3000)], expected[slice], 1.0e-3f) << "slice " << slice;
}

TEST (Spool, OutOfRangeSettingsPlayAsTheirLimits)
{
    // The pointer to member lets one table name any float setting, so a new limit needs only
    // another row.
    struct Case { int mode; float SpoolParams::*field; float outside, limit; const char* name; };
    // The shortest loop is given in seconds: 64 / 48000 is 64 samples.
    const Case cases[] = {
        { 1, &SpoolParams::speed, 5.0f, 2.0f, "speed" },
        { 1, &SpoolParams::speed, 0.0f, 0.25f, "speed" },
        { 1, &SpoolParams::gap, 0.0f, 0.05f, "gap" },
        { 1, &SpoolParams::feedback, 3.0f, 1.1f, "feedback" },
        { 1, &SpoolParams::wow, 10.0f, 3.0f, "wow" },
        { 1, &SpoolParams::wowRate, 0.0f, 0.1f, "wow rate" },
        { 1, &SpoolParams::flutter, 2.0f, 0.6f, "flutter" },
        { 1, &SpoolParams::output, 40.0f, 12.0f, "output" },
        { 1, &SpoolParams::width, -1.0f, 0.0f, "width" },
        { 1, &SpoolParams::length, 0.0f, 64.0f / 48000.0f, "length" },
        { 0, &SpoolParams::sliceMs, 5.0f, 20.0f, "slice ms" },
        { 0, &SpoolParams::chance, 4.0f, 1.0f, "chance" },
        { 0, &SpoolParams::warp, 9.0f, 1.0f, "warp" },
        { 0, &SpoolParams::mix, 2.0f, 1.0f, "mix" },
    };

    auto render = [] (const Case& c, float value) {
        // A new rig for each value: every Spool starts with the same random sequence, so two
        // renders with equal effective settings match sample for sample.
        SpoolRig rig;
        // The default settings, not cleanTape: with the wow at zero, for example, a wrong limit on
        // the wow rate would make no audible difference.
        SpoolParams p;
        p.mode = c.mode;
        // Out of sync, the slice length comes from sliceMs, which one of the rows tests, and not
        // from the song's tempo.
        p.sync = false;
        p.*c.field = value;
        return rig.run (sound::sine (250.0, rate, 24000, 0.5f), p);
    };

    for (auto& c : cases)
        EXPECT_EQ (render (c, c.outside), render (c, c.limit)) << c.name << " " << c.outside;
}

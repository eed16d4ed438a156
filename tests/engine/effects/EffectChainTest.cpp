/*
 * Runs the whole effect chain through ChainRig and checks what must hold whatever the effects
 * sound like: untouched sound when all are off, the order of effects, silence instead of broken
 * samples, no allocation while rendering, and bounded cost as tails fade. Settings reach the chain
 * through atomic fields that a test changes between blocks, and rendering overwrites the buffers
 * in place. The Spool also needs a tape, which is built by a separate call after the Spool is
 * switched on and before it can be heard.
 */
#include "platform/ThreadCpuClock.h"
#include "tests/engine/effects/ChainTestRig.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SoundMeasure.h"
#include <gtest/gtest.h>
#include <limits>
#include <cmath>

namespace
{
constexpr double rate = 48000.0;

const char* const switchKeys[] = { "eq_on", "wah_on", "dist_on", "crush_on", "amp_on", "comp_on",
                                   "mod_on", "delay_on", "spool_on", "reverb_on", "limit_on" };

void switchAllOn (ChainRig& rig)
{
    // The switches must come before the tape, because ensureSpoolTape builds nothing while the
    // Spool is off.
    for (auto* key : switchKeys)
        rig.set (key, 1);
    rig.chain.ensureSpoolTape();
}

std::vector<float> noise (size_t count, float level, int seed = 1)
{
    // A fixed seed gives the same samples on every run, so a failure can be repeated; another seed
    // gives a channel or block of its own.
    juce::Random random (seed);
    std::vector<float> v (count);
    for (auto& x : v)
        x = (random.nextFloat() * 2.0f - 1.0f) * level;
    return v;
}
} // namespace

TEST (EffectChain, NamesTheElevenKinds)
{
    EXPECT_STREQ (effectName (0), "EQ");
    EXPECT_STREQ (effectName (8), "Spool");
    EXPECT_STREQ (effectName (10), "Limiter");
    // Kinds run from 0 to 10, and a number just past either end gives an empty name.
    EXPECT_STREQ (effectName (11), "");
    EXPECT_STREQ (effectName (-1), "");
}

TEST (EffectChain, LinesAreSizedForTheRate)
{
    struct Case { double rate; size_t delay, mod; };
    // The expected lengths are 2.1 s and 0.06 s of samples plus 4: at 48000 Hz, 100800 + 4 and
    // 2880 + 4; at 44100 Hz, 92610 + 4 and 2646 + 4.
    for (auto c : { Case { 48000.0, 100804, 2884 }, Case { 44100.0, 92614, 2650 } })
    {
        ChainRig rig (c.rate);
        EXPECT_EQ (rig.chain.delayLength, (int) c.delay);
        EXPECT_EQ (rig.chain.delayLine.size(), 2 * c.delay);
        EXPECT_EQ (rig.chain.modLength, (int) c.mod);
        EXPECT_EQ (rig.chain.modLine.size(), 2 * c.mod);
    }
}

TEST (EffectChain, EverythingOffLeavesTheBlockBitForBit)
{
    ChainRig rig;
    auto in = noise (4096, 0.8f);
    // The channels carry different noise, so swapping or mixing them would show as well as a
    // changed sample.
    auto left = in, right = noise (4096, 0.8f, 7);
    const auto rightIn = right;
    rig.render (left, right, 512);
    EXPECT_EQ (left, in);
    EXPECT_EQ (right, rightIn);
}

TEST (EffectChain, SpoolPassesSoundUntilItsTapeIsBuilt)
{
    ChainRig rig;
    rig.set ("spool_on", 1); // switched on after the engine was prepared: no tape yet
    rig.set ("spool_mix", 0.5);
    const auto in = sound::sine (500.0, rate, 4800, 0.5f);
    // Exact equality at a mix of 0.5 shows that the missing tape bypasses the Spool altogether; a
    // half-level dry signal would fail here.
    EXPECT_EQ (rig.renderMono (in), in);

    rig.chain.ensureSpoolTape();
    EXPECT_TRUE (rig.chain.getSpool().hasTape());
    EXPECT_NE (rig.renderMono (in), in);

    ChainRig off;
    off.chain.ensureSpoolTape(); // a chain whose Spool is off gets no tape
    EXPECT_FALSE (off.chain.getSpool().hasTape());
}

TEST (EffectChain, OrderDecidesTheSoundAndABadOrderPlaysTheUsualOne)
{
    // Distortion before the EQ and after it give different sounds; so does the reversed chain.
    auto renderWithOrder = [] (std::vector<int> order) {
        ChainRig rig;
        rig.set ("eq_on", 1);
        rig.set ("eq_low", 18);
        rig.set ("dist_on", 1);
        rig.set ("dist_drive", 24);
        rig.set ("delay_on", 1);
        rig.set ("limit_on", 1);
        rig.set ("limit_gain", 12);
        // The order is written one place at a time and may name a kind twice meanwhile, which does
        // no harm because nothing renders until the loop ends. The temporary string lives until
        // the end of its statement, so the key pointer stays valid during the call.
        for (int i = 0; i < 11; ++i)
            rig.set (("fx_order" + juce::String (i)).toRawUTF8(), order[(size_t) i]);
        return rig.renderMono (sound::sine (110.0, rate, 24000, 0.5f));
    };

    const auto usual = renderWithOrder ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    const auto reversed = renderWithOrder ({ 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 });
    EXPECT_NE (usual, reversed);

    const std::vector<int> badOrders[] = {
        { 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 },    // a kind twice
        { 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 11 },   // a kind that does not exist
        { -1, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 },    // a negative kind
    };
    // Exact equality means one bad entry discards the whole order. In the first case kind 3 stands
    // twice and kind 0 is missing, yet the result is the usual order and not one without an EQ.
    for (auto& order : badOrders)
        EXPECT_EQ (renderWithOrder (order), usual);
}

TEST (EffectChain, ABlownUpChainGoesSilentAndRecovers)
{
    struct Case { const char* key; double bad, good; };
    const Case cases[] = {
        { "eq_low", std::nan (""), 0.0 },   // a setting that is not a number poisons the filter
        { "amp_level", 400.0, -6.0 },       // a gain far beyond any sound
        { "comp_makeup", 1.0e4, 0.0 },
    };

    for (auto c : cases)
    {
        ChainRig rig;
        // Several effects that keep past samples are on together, so a bad value can spread into
        // their memory as well as into the output.
        rig.set ("eq_on", 1);
        rig.set ("amp_on", 1);
        rig.set ("comp_on", 1);
        rig.set ("reverb_on", 1);
        // The ordinary set holds values within their range, so the bad one has to be written
        // straight into the field.
        rig.setUnchecked (c.key, c.bad);

        auto out = sound::sine (440.0, rate, 4096, 0.5f);
        auto right = out;
        {
            AllocationCounter counter; // silencing and clearing happen on the audio thread
            rig.render (out, right);
            EXPECT_EQ (counter.count(), 0u) << c.key;
        }
        // The render takes sixteen blocks of 256, and each sample of all of them must be zero:
        // silence starts with the first block and lasts while the setting stays bad.
        for (float x : out)
            ASSERT_EQ (x, 0.0f) << c.key;

        // Only the setting is put right; the chain is not prepared again. A NaN left in a filter
        // or in the reverb would come out in this render, and the peak check rules out a chain
        // that merely stays silent.
        rig.set (c.key, c.good);
        out = rig.renderMono (sound::sine (440.0, rate, 4096, 0.5f));
        for (float x : out)
            ASSERT_TRUE (std::isfinite (x)) << c.key;
        EXPECT_GT (sound::peak (out), 0.01f) << c.key;
    }
}

TEST (EffectChain, OneBadSampleAnywhereInABlockSilencesIt)
{
    // The check looks at several samples at once and the last few alone, so a bad sample
    // is put at every place of blocks of several lengths.
    ChainRig rig;
    // With every effect off a block passes through unchanged, so one effect is switched on.
    rig.set ("eq_on", 1);
    for (int length = 1; length <= 9; ++length)
        for (int at = 0; at < length; ++at)
            for (float bad : { 3.0e6f, std::numeric_limits<float>::quiet_NaN() })
                for (int channel = 0; channel < 2; ++channel)
                {
                    std::vector<float> left ((size_t) length, 0.25f), right ((size_t) length, -0.25f);
                    (channel == 0 ? left : right)[(size_t) at] = bad;
                    // The block size equals the length, so the bad sample and its neighbours share
                    // one block, and both channels must go silent even though only one was
                    // spoiled.
                    rig.render (left, right, length);
                    for (int i = 0; i < length; ++i)
                        ASSERT_TRUE (left[(size_t) i] == 0.0f && right[(size_t) i] == 0.0f)
                            << "length " << length << " at " << at << " channel " << channel << " " << bad;
                }
}

TEST (EffectChain, NothingAllocatesWithEveryEffectOnAndSettingsMovingEveryBlock)
{
    for (int spoolMode : { 0, 1 })
    {
        ChainRig rig;
        // The tape and the buffers are made before the counter starts, so only the rendering and
        // the moving settings are counted.
        switchAllOn (rig);
        rig.set ("spool_mode", spoolMode);
        rig.set ("spool_length", 0.5);
        std::vector<float> left (256), right (256), side (256);
        const auto in = noise (256, 0.5f);
        auto& p = rig.params;

        AllocationCounter counter;
        for (int block = 0; block < 3000; ++block)
        {
            // t climbs from 0 to 0.99 over 100 blocks and then drops back to 0, so the settings
            // both glide and jump.
            const float t = (float) (block % 100) / 100.0f;
            // The fields are stored directly because rig.set builds a juce::String from its key,
            // and that allocation would be counted.
            p.eqLow.store (-12.0f + 24.0f * t);
            p.eqMidFreq.store (200.0f + 4000.0f * t);
            p.ampBass.store (6.0f * t);
            p.wahRate.store (0.5f + 5.0f * t);
            p.distType.store (block % 3);
            p.crushRate.store (2000.0f + 20000.0f * t);
            p.compThreshold.store (-30.0f * t);
            p.modType.store (block % 3);
            p.delayTime.store (0.05f + 0.5f * t);
            p.reverbSize.store (t);
            p.limitGain.store (12.0f * t);
            p.spoolChance.store (t);
            p.spoolLength.store (0.5f + t);
            p.spoolSpeed.store (0.5f + t);
            // Hold flips at blocks 250, 750, 1250 and so on, so it is on from 1250 to 1749, and
            // the change of mode at block 1500 happens while it holds.
            if (block % 500 == 250)
                p.spoolHold.store (1 - p.spoolHold.load());
            if (block % 700 == 100)
            {
                // This runs at blocks 100, 800, 1500, 2200 and 2900; at 1500 the clear and the
                // reseed arrive in the same block as the change of mode.
                p.spoolClearRequests.fetch_add (1);
                p.spoolReseedRequests.fetch_add (1);
            }
            if (block == 1500)
                p.spoolMode.store (1 - spoolMode);

            std::copy (in.begin(), in.end(), left.begin());
            std::copy (in.begin(), in.end(), right.begin());
            // Odd blocks pass a left side signal without a right one, even blocks pass neither.
            renderEffectChain (rig.chain, left.data(), right.data(), 256,
                               (block % 2) != 0 ? side.data() : nullptr, nullptr);
        }
        EXPECT_EQ (counter.count(), 0u) << "spool mode " << spoolMode;
        EXPECT_TRUE (std::isfinite (sound::rms (left)));
    }
}

TEST (EffectChain, TailsDecayingIntoSilenceCostNoMoreThanSilence)
{
    // Reverb, delay, filters, envelopes and the Spool ring out after one burst and sink
    // through denormal sizes towards silence; no block of that may cost more than silence.
    auto timeTail = [] (bool burst) {
        ChainRig rig;
        switchAllOn (rig);
        rig.set ("reverb_size", 0.9);
        rig.set ("delay_time", 0.01);
        rig.set ("delay_feedback", 0.6);
        rig.set ("mod_type", 2);
        rig.set ("spool_hiss", 0);
        rig.set ("spool_mode", 1);
        rig.set ("spool_feedback", 0.5);
        rig.set ("spool_length", 0.25);
        rig.set ("limit_release", 1000);
        std::vector<float> left (512), right (512);
        if (burst)
            left = right = noise (512, 0.9f);

        // The burst block is rendered before timing starts, so making and playing the burst adds
        // nothing to the measured cost.
        renderEffectChain (rig.chain, left.data(), right.data(), 512, nullptr, nullptr);
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);

        // Time the next 20 seconds of decay, block by block, and keep the slowest second.
        double slowestSecond = 0.0, second = 0.0;
        // 93 blocks of 512 are 47616 samples, about 0.99 s at 48 kHz. Taking the slowest such
        // second keeps a short costly stretch from being averaged away over the 20.
        for (int block = 1; block <= 20 * 93; ++block)
        {
            const double start = threadCpuSeconds();
            renderEffectChain (rig.chain, left.data(), right.data(), 512, nullptr, nullptr);
            second += threadCpuSeconds() - start;
            if (block % 93 == 0)
            {
                slowestSecond = std::max (slowestSecond, second);
                second = 0.0;
            }
        }
        return slowestSecond;
    };

    // The best of three runs each, so that other work on the machine does not decide.
    const double silence = std::min ({ timeTail (false), timeTail (false), timeTail (false) });
    const double tail = std::min ({ timeTail (true), timeTail (true), timeTail (true) });
    // The factor allows for ordinary variation and the added 2 ms for very small times: if silence
    // takes 10 ms, the tail may take up to 22 ms.
    EXPECT_LT (tail, silence * 2.0 + 0.002);
}

TEST (EffectChain, WildSettingsNeverCrashOrLetNonsenseOut)
{
    // Every setting drawn from values far outside its range (and not-a-number), changed
    // every few blocks, with the order shuffled too: the chain must keep sending finite sound.
    struct Visitor
    {
        // Held by reference, so each round's new Visitor carries on the same random sequence
        // instead of repeating the first draw.
        juce::Random& random;
        double pick()
        {
            static const double values[] = { -1.0e9, -100.0, -3.0, -1.0, 0.0, 0.001, 0.5, 1.0, 2.0, 7.0, 40.0, 2.0e4, 1.0e9, std::nan ("") };
            return values[random.nextInt ((int) std::size (values))];
        }
        void visitInt (const char* key, std::atomic<int>& field)
        {
            // Switches are forced on so that no effect sits out a round, and the order is left to
            // the loop further down. Other whole-number settings get -3 to 19, as the end of the
            // range is not included.
            const juce::String k (key);
            if (k.endsWith ("_on"))
                field.store (1);
            else if (! k.startsWith ("fx_order"))
                field.store (random.nextInt (juce::Range<int> (-3, 20)));
        }
        void visitFloat (const char*, std::atomic<float>& field) { field.store ((float) pick()); }
    };

    juce::Random random (11);
    ChainRig rig;
    rig.set ("spool_on", 1);
    rig.chain.ensureSpoolTape();
    std::vector<float> left (300), right (300);

    for (int round = 0; round < 150; ++round)
    {
        visitEffectParams (rig.params, Visitor { random });
        // Each place keeps its usual kind two times in three and otherwise draws 0 to 11, so an
        // order may name a kind twice or name 11, which does not exist.
        for (int i = 0; i < 11; ++i)
            rig.params.fxOrder[i].store (random.nextInt (3) == 0 ? random.nextInt (12) : i);
        rig.params.spoolHold.store (random.nextInt (2));

        for (int block = 0; block < 6; ++block)
        {
            // Blocks run from 0 to 5, so round * 10 + block never repeats a seed and each block
            // gets its own noise.
            const auto in = noise (300, 0.9f, round * 10 + block);
            std::copy (in.begin(), in.end(), left.begin());
            std::copy (in.begin(), in.end(), right.begin());
            renderEffectChain (rig.chain, left.data(), right.data(), 1 + random.nextInt (300),
                               block % 2 == 0 ? in.data() : nullptr, nullptr);
            // Samples past the random length still hold input noise below 0.9, so checking all 300
            // is valid. A NaN fails the comparison too, so no separate test for it is needed.
            for (int i = 0; i < 300; ++i)
                ASSERT_TRUE (std::abs (left[(size_t) i]) < 1.0e5f && std::abs (right[(size_t) i]) < 1.0e5f)
                    << "round " << round << " block " << block << " sample " << i;
        }
    }
}

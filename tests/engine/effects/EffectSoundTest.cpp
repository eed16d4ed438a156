// The effects measured by the sound they make.
#include "tests/engine/effects/ChainTestRig.h"
#include "tests/support/SoundMeasure.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
constexpr double rate = 48000.0;

// Level change in dB of a sine through the chain, measured over the second half.
double gainDbAt (ChainRig& rig, double hz)
{
    const auto in = sound::sine (hz, rate, 48000, 0.1f);
    const auto out = rig.renderMono (in);
    const size_t half = in.size() / 2;
    return sound::gainToDb (sound::rms (out.data() + half, half) / sound::rms (in.data() + half, half));
}

std::vector<float> impulse (size_t count, size_t at = 0, float value = 1.0f)
{
    std::vector<float> v (count, 0.0f);
    v[at] = value;
    return v;
}

size_t loudestIndex (const std::vector<float>& v, size_t from = 0)
{
    size_t best = from;
    for (size_t i = from; i < v.size(); ++i)
        if (std::abs (v[i]) > std::abs (v[best]))
            best = i;
    return best;
}
} // namespace

TEST (EffectSound, EqBandsHaveTheirGainWhereTheyAct)
{
    struct Case { const char* key; double gain; double hz; double expectDb; double tolerance; };
    const Case cases[] = {
        { "eq_mid", 12.0, 1000.0, 12.0, 0.1 },   // the peak at its centre frequency
        { "eq_mid", -9.0, 1000.0, -9.0, 0.1 },
        { "eq_low", 10.0, 30.0, 10.0, 0.3 },     // a shelf well inside its band
        { "eq_high", -8.0, 16000.0, -8.0, 0.3 },
        { "eq_mid", 12.0, 8000.0, 0.0, 0.5 },    // far from the peak nothing changes
    };
    for (auto c : cases)
    {
        ChainRig rig;
        rig.set ("eq_on", 1);
        rig.set (c.key, c.gain);
        EXPECT_NEAR (gainDbAt (rig, c.hz), c.expectDb, c.tolerance) << c.key << " at " << c.hz;
    }

    ChainRig flat;
    flat.set ("eq_on", 1);
    EXPECT_NEAR (gainDbAt (flat, 440.0), 0.0, 1.0e-4);
}

TEST (EffectSound, EqSectionsAreRecomputedOnlyWhenASettingChanges)
{
    ChainRig rig;
    rig.set ("eq_on", 1);
    rig.set ("eq_low", 6);
    rig.set ("eq_mid", 6);
    std::vector<float> l (256, 0.0f), r (256, 0.0f);
    rig.render (l, r);
    const float b0 = rig.chain.eqFilters[0].b0;
    const float peakB0 = rig.chain.eqFilters[2].b0;

    rig.chain.eqFilters[0].b0 = 0.5f; // a mark that a recomputation would overwrite
    rig.render (l, r);
    EXPECT_EQ (rig.chain.eqFilters[0].b0, 0.5f);

    rig.set ("eq_lowfreq", 300);
    rig.render (l, r);
    EXPECT_NE (rig.chain.eqFilters[0].b0, 0.5f);
    EXPECT_NE (rig.chain.eqFilters[0].b0, b0);
    EXPECT_EQ (rig.chain.eqFilters[1].b0, rig.chain.eqFilters[0].b0);
    EXPECT_EQ (rig.chain.eqFilters[2].b0, peakB0);
}

TEST (EffectSound, CompressorAtRatioOneIsMakeUpOnly)
{
    ChainRig rig;
    rig.set ("comp_on", 1);
    rig.set ("comp_ratio", 1);
    rig.set ("comp_threshold", -40);
    rig.set ("comp_makeup", 6);
    const auto in = sound::sine (200.0, rate, 9600, 0.9f);
    const auto out = rig.renderMono (in);
    const float gain = std::pow (10.0f, 6.0f / 20.0f);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (out[i], in[i] * gain, 1.0e-5f) << i;
}

TEST (EffectSound, CompressorPullsALoudSignalTowardsItsThreshold)
{
    ChainRig rig;
    rig.set ("comp_on", 1);
    rig.set ("comp_threshold", -20);
    rig.set ("comp_ratio", 4);
    rig.set ("comp_attack", 0.1);
    rig.set ("comp_release", 1000);
    // 0 dBFS peak is 20 dB over; at 4:1 the peak comes out 15 dB lower.
    const auto out = rig.renderMono (sound::sine (200.0, rate, 48000, 1.0f));
    EXPECT_NEAR (sound::gainToDb (sound::peak (out.data() + 24000, 24000)), -15.0, 0.5);
}

TEST (EffectSound, CompressorListensToTheSidechain)
{
    const auto loud = sound::sine (300.0, rate, 24000, 1.0f);
    const auto otherLoud = sound::sine (80.0, rate, 24000, 1.0f);
    const std::vector<float> silence (24000, 0.0f);

    // The level that comes out of a loud signal, relative to what went in.
    auto run = [&] (const float* sideLeft, const float* sideRight) {
        ChainRig rig;
        rig.set ("comp_on", 1);
        rig.set ("comp_threshold", -20);
        rig.set ("comp_ratio", 10);
        auto l = loud, r = loud;
        rig.render (l, r, 256, sideLeft, sideRight);
        return sound::rms (l.data() + 12000, 12000) / sound::rms (loud.data() + 12000, 12000);
    };

    EXPECT_LT (run (nullptr, nullptr), 0.3);                    // its own loud signal is compressed
    EXPECT_NEAR (run (silence.data(), nullptr), 1.0, 1e-4);      // a silent sidechain: its own sound is not heard
    EXPECT_LT (run (otherLoud.data(), nullptr), 0.3);            // a left sidechain alone serves both sides
    EXPECT_LT (run (silence.data(), otherLoud.data()), 0.3);     // a loud right sidechain is heard too
}

TEST (EffectSound, LimiterHoldsAHotPeakAtItsCeiling)
{
    struct Case { double gainDb, ceilingDb; float inputPeak; };
    for (auto c : { Case { 30.0, -0.3, 1.0f }, Case { 30.0, -6.0, 0.5f }, Case { 0.0, 0.0, 1.0f } })
    {
        ChainRig rig;
        rig.set ("limit_on", 1);
        rig.set ("limit_gain", c.gainDb);
        rig.set ("limit_ceiling", c.ceilingDb);
        const auto in = sound::sine (100.0, rate, 24000, c.inputPeak);
        const auto out = rig.renderMono (in);
        const float ceiling = std::pow (10.0f, (float) c.ceilingDb / 20.0f);
        EXPECT_LE (sound::peak (out), ceiling * 1.0001f);
        EXPECT_GT (sound::peak (out), ceiling * 0.99f);
        if (c.gainDb == 0.0 && c.ceilingDb == 0.0)
            EXPECT_EQ (out, in) << "at 0 dB gain and ceiling a full-scale sine passes unchanged";
    }
}

TEST (EffectSound, DelayRepeatsAfterItsTimeInSamples)
{
    struct Case { double seconds; size_t samples; };
    for (auto c : { Case { 0.01, 480 }, Case { 0.25, 12000 }, Case { 0.0, 1 }, Case { 5.0, 100801 } })
    {
        ChainRig rig;
        rig.set ("delay_on", 1);
        rig.setUnchecked ("delay_time", c.seconds);
        rig.set ("delay_mix", 1);
        rig.set ("delay_feedback", 0);
        resetEffectChain (rig.chain); // start at the time without gliding to it
        const auto out = rig.renderMono (impulse (110000, 0));
        EXPECT_EQ (loudestIndex (out, 1), c.samples) << c.seconds << " s";
    }
}

TEST (EffectSound, DelayRepeatsFadeByTheFeedback)
{
    ChainRig rig;
    rig.set ("delay_on", 1);
    rig.set ("delay_time", 0.1);
    rig.set ("delay_mix", 1);
    rig.set ("delay_feedback", 0.5);
    resetEffectChain (rig.chain);
    // A 50 ms burst low enough for the 5 kHz damping to leave it alone.
    auto in = sound::sine (200.0, rate, 24000, 0.5f);
    std::fill (in.begin() + 2400, in.end(), 0.0f);
    const auto out = rig.renderMono (in);
    const double first = sound::rms (out.data() + 4800, 2400), second = sound::rms (out.data() + 9600, 2400);
    EXPECT_NEAR (first, sound::rms (in.data(), 2400), 1e-3);
    EXPECT_NEAR (second / first, 0.5, 0.01);
}

TEST (EffectSound, DistortionShapes)
{
    // A steady input settles through the tone filter to the shaped, halved value.
    struct Case { int type; float drive; float input; float expected; };
    const Case cases[] = {
        { 2, 0.0f, 0.5f, 0.25f },    // the fold is the identity within -1 ... 1
        { 2, 0.0f, 1.5f, 0.25f },    // and folds back beyond
        { 0, 0.0f, 1.0f, 0.5f },     // soft clip normalised to full scale at 0 dB drive
        { 1, 20.0f, 0.5f, 0.5f },    // hard clip
        { 7, 0.0f, 1.5f, 0.25f },    // a type beyond the list plays the fold
        { -1, 0.0f, 1.0f, 0.5f },    // a negative type the soft clip
    };
    for (auto c : cases)
    {
        ChainRig rig;
        rig.set ("dist_on", 1);
        rig.setUnchecked ("dist_type", c.type);
        rig.set ("dist_drive", c.drive);
        const auto out = rig.renderMono (std::vector<float> (4800, c.input));
        EXPECT_NEAR (out.back(), c.expected, 1.0e-4f) << "type " << c.type << " input " << c.input;
    }
}

TEST (EffectSound, CrusherHoldsAndQuantises)
{
    struct Case { double rateHz; double bits; size_t holdSamples; };
    for (auto c : { Case { 50.0, 16.0, 240 }, Case { 4800.0, 16.0, 10 }, Case { 96000.0, 3.0, 1 } })
    {
        ChainRig rig;
        rig.set ("crush_on", 1);
        rig.setUnchecked ("crush_rate", c.rateHz);
        rig.set ("crush_bits", c.bits);
        const auto in = sound::sine (37.0, rate, 4800, 0.9f);
        const auto out = rig.renderMono (in);

        // Count the runs of equal values: each lasts the hold length.
        size_t changes = 0;
        for (size_t i = 1; i < out.size(); ++i)
            changes += std::abs (out[i] - out[i - 1]) > 1.0e-5f ? 1 : 0;
        if (c.holdSamples > 1)
            EXPECT_NEAR ((double) out.size() / (double) changes, (double) c.holdSamples, 0.05 * c.holdSamples) << c.rateHz;
        if (c.bits == 3.0)
            for (float x : out)
                ASSERT_NEAR (x * 4.0f, std::round (x * 4.0f), 1.0e-5f) << "3 bits leave steps of a quarter";
    }
}

TEST (EffectSound, WahSitsAtItsCentreAtDepthZero)
{
    // At depth 0 the band-pass stays at 350 * (48/7)^0.5 = 916.5 Hz, where it passes
    // 2.5 times the signal; an octave and more away it passes far less.
    auto gainAt = [] (double hz) {
        ChainRig rig;
        rig.set ("wah_on", 1);
        rig.set ("wah_depth", 0);
        return gainDbAt (rig, hz);
    };
    EXPECT_NEAR (gainAt (916.5), 20.0 * std::log10 (2.5), 0.2);
    EXPECT_LT (gainAt (200.0), gainAt (916.5) - 10.0);
    EXPECT_LT (gainAt (4000.0), gainAt (916.5) - 10.0);
}

TEST (EffectSound, AmpSaturatesAndKeepsSilenceSilent)
{
    ChainRig rig;
    rig.set ("amp_on", 1);
    rig.set ("amp_gain", 30);
    rig.set ("amp_level", 0);
    EXPECT_LT (sound::peak (rig.renderMono (std::vector<float> (4800, 0.0f))), 1.0e-7f);
    const auto out = rig.renderMono (sound::sine (440.0, rate, 48000, 0.9f));
    EXPECT_LT (sound::peak (out), 2.0f);
    EXPECT_GT (sound::rms (out), 0.2);
}

TEST (EffectSound, ModulationTypesColourTheSoundAndMixZeroLeavesIt)
{
    for (int type : { 0, 1, 2 })
    {
        ChainRig rig;
        rig.set ("mod_on", 1);
        rig.set ("mod_type", type);
        rig.set ("mod_mix", 1);
        const auto in = sound::sine (700.0, rate, 48000, 0.5f);
        const auto out = rig.renderMono (in);
        double diff = 0;
        for (size_t i = 0; i < in.size(); ++i)
            diff += std::abs (out[i] - in[i]);
        EXPECT_GT (diff / (double) in.size(), 0.01) << "type " << type;
        EXPECT_LT (sound::peak (out), 1.2f) << "type " << type;

        rig.set ("mod_mix", 0);
        const auto dry = rig.renderMono (in);
        if (type != 2)
            EXPECT_EQ (dry, in) << "type " << type;
    }
}

TEST (EffectSound, ReverbAddsATailAndMixZeroIsDry)
{
    ChainRig rig;
    rig.set ("reverb_on", 1);
    rig.set ("reverb_mix", 0.5);
    const auto out = rig.renderMono (impulse (48000, 0, 1.0f));
    EXPECT_GT (sound::rms (out.data() + 4800, 9600), 1.0e-4);

    // At mix 0 nothing of the reverb is heard: an impulse, once the reverb's levels have
    // settled (10 ms), comes out as an impulse with no tail at all.
    ChainRig dryRig;
    dryRig.set ("reverb_on", 1);
    dryRig.set ("reverb_mix", 0);
    const auto dry = dryRig.renderMono (impulse (48000, 4800, 1.0f));
    EXPECT_GT (std::abs (dry[4800]), 0.5f);
    EXPECT_EQ (sound::peak (dry.data() + 4801, dry.size() - 4801), 0.0f);
}

TEST (EffectSound, OutOfRangeSettingsPlayAsTheirLimits)
{
    struct Case { const char* on; const char* key; double outside, limit; };
    const Case cases[] = {
        { "eq_on", "eq_midq", 0.0, 0.1 },
        { "eq_on", "eq_lowfreq", 5.0, 20.0 },
        { "eq_on", "eq_highfreq", 30000.0, 18000.0 },
        { "wah_on", "wah_rate", 0.0, 0.05 },
        { "wah_on", "wah_reso", 100.0, 20.0 },
        { "dist_on", "dist_mix", 3.0, 1.0 },
        { "crush_on", "crush_bits", 40.0, 16.0 },
        { "crush_on", "crush_rate", 50.0, 200.0 },
        { "comp_on", "comp_ratio", 0.5, 1.0 },
        { "comp_on", "comp_attack", 0.0, 0.05 },
        { "mod_on", "mod_rate", 0.0, 0.01 },
        { "mod_on", "mod_feedback", 2.0, 0.95 },
        { "mod_on", "mod_type", 9.0, 2.0 },
        { "delay_on", "delay_feedback", 1.5, 0.95 },
        { "delay_on", "delay_mix", -1.0, 0.0 },
        { "reverb_on", "reverb_size", 4.0, 1.0 },
        { "limit_on", "limit_ceiling", 3.0, 0.0 },
        { "limit_on", "limit_gain", 50.0, 30.0 },
        { "limit_on", "limit_release", 0.0, 1.0 },
    };

    auto render = [] (const Case& c, double value) {
        ChainRig rig;
        rig.set (c.on, 1);
        rig.set ("eq_mid", 6);
        rig.set ("mod_type", 1);
        rig.set (c.key, value);
        return rig.renderMono (sound::sine (330.0, rate, 9600, 0.6f));
    };

    for (auto& c : cases)
        EXPECT_EQ (render (c, c.outside), render (c, c.limit)) << c.key << " " << c.outside;
}

#include "engine/analysis/PitchDetection.h"
#include "tests/engine/analysis/RecordingFixtures.h"
#include "tests/support/SoundMeasure.h"

#include <gtest/gtest.h>
#include <random>

namespace
{
MonoRecording recordingOf (const std::vector<float>& samples, double sampleRate)
{
    MonoRecording r;
    r.samples.setSize (1, (int) samples.size());
    if (! samples.empty())
        r.samples.copyFrom (0, 0, samples.data(), (int) samples.size());
    r.sampleRate = sampleRate;
    r.name = "test.wav";
    return r;
}

std::vector<float> whiteNoise (size_t count, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> v (count);
    for (auto& x : v)
        x = noise (random);
    return v;
}
} // namespace

TEST (PitchDetection, SinesAcrossTheRangeWithinACent)
{
    for (const double sr : { 44100.0, 48000.0 })
        for (const double hz : { 41.0, 82.41, 110.0, 261.63, 440.0, 987.77, 1760.0, 2400.0 })
        {
            const auto rec = recordingOf (sound::sine (hz, sr, (size_t) sr / 2), sr);
            const auto e = estimatePitchYin (rec, 3000, 40.0, 2500.0);
            EXPECT_NEAR (fixtures::centsBetween (e.hz, hz), 0.0, 1.0) << hz << " Hz at " << sr;
            EXPECT_GT (e.confidence, 0.95) << hz << " Hz at " << sr;
        }
}

TEST (PitchDetection, RecordedLikeSoundsWithinFiveCents)
{
    const double sr = 48000.0;

    // A plucked string, measured during its attack and while it rings out.
    for (const int delay : { 108, 217, 480 })
    {
        const auto pluck = fixtures::karplusStrongPluck (delay, sr, 2.0);
        const auto rec = recordingOf (pluck.samples, sr);
        for (const int at : { 2000, 24000, 60000 })
            EXPECT_NEAR (fixtures::centsBetween (estimatePitchYin (rec, at, 40, 2500).hz, pluck.hz), 0.0, 5.0)
                << "pluck of " << pluck.hz << " Hz at " << at;
        EXPECT_NEAR (fixtures::centsBetween (estimatePitchMedian (rec, 0).hz, pluck.hz), 0.0, 5.0);
    }

    // Piano-like tones with sharp upper partials, bass to treble.
    for (const auto& [f0, b] : std::vector<std::pair<double, double>> { { 55.0, 0.0002 }, { 220.0, 0.0004 }, { 880.0, 0.002 } })
    {
        const auto tone = fixtures::inharmonicTone (f0, b, sr, 1.5);
        const auto rec = recordingOf (tone.samples, sr);
        EXPECT_NEAR (fixtures::centsBetween (estimatePitchYin (rec, 4800, 40, 2500).hz, tone.hz), 0.0, 5.0) << f0;
        EXPECT_NEAR (fixtures::centsBetween (estimatePitchMedian (rec, 0).hz, tone.hz), 0.0, 5.0) << f0;
    }

    // A sung note with vibrato: each estimate follows the voice's pitch at that moment.
    for (const double centre : { 130.81, 196.0, 392.0 })
    {
        const auto voice = fixtures::vibratoVoice (centre, sr, 1.5);
        const auto rec = recordingOf (voice.samples, sr);
        for (int at = 6000; at < 60000; at += 7100)
        {
            const auto e = estimatePitchYin (rec, at, 40, 2500);
            const double truth = fixtures::meanHz (voice, at, at + 1200 + (int) (sr / centre));
            EXPECT_NEAR (fixtures::centsBetween (e.hz, truth), 0.0, 5.0) << centre << " Hz voice at " << at;
            EXPECT_GT (e.confidence, 0.8);
        }
    }
}

TEST (PitchDetection, WindowNeedsTheLongestLagTwice)
{
    // maxLag + window + 1 samples are needed: 2401 at 48000 Hz, 2207 at 44100 Hz.
    for (const auto& [sr, needed] : std::vector<std::pair<double, int>> { { 48000.0, 2401 }, { 44100.0, 2207 } })
    {
        const auto tone = sound::sine (300.0, sr, (size_t) needed);
        const auto enough = estimatePitchYin (recordingOf (tone, sr), 0, 40, 2500);
        EXPECT_NEAR (enough.hz, 300.0, 0.5);
        std::vector<float> shorter (tone.begin(), tone.end() - 1);
        const auto none = estimatePitchYin (recordingOf (shorter, sr), 0, 40, 2500);
        EXPECT_EQ (none.hz, 0.0);
        EXPECT_EQ (none.confidence, 0.0);
    }
}

TEST (PitchDetection, SilenceHasNoConfidence)
{
    const auto rec = recordingOf (std::vector<float> (48000, 0.0f), 48000.0);
    const auto e = estimatePitchYin (rec, 0, 40, 2500);
    EXPECT_EQ (e.confidence, 0.0);
    EXPECT_NEAR (e.hz, 48000.0 / 19.0, 1e-9); // the shortest lag, unrefined
    EXPECT_EQ (estimatePitchMedian (rec, 0).confidence, 0.0);

    // Far below hearing counts as silence too; a quiet note is still a note.
    for (const auto& [level, heard] : std::vector<std::pair<float, bool>> { { 3e-7f, false }, { 1e-3f, true } })
    {
        const auto faint = estimatePitchYin (recordingOf (sound::sine (330.0, 48000, 4800, level), 48000), 0, 40, 2500);
        EXPECT_EQ (faint.confidence > 0.95, heard) << level;
        if (heard)
            EXPECT_NEAR (faint.hz, 330.0, 0.3);
    }
}

TEST (PitchDetection, PositionIsHeldInsideTheRecording)
{
    // 220 Hz for the first half second, 330 Hz for the second.
    auto samples = sound::sine (220.0, 48000.0, 24000);
    const auto upper = sound::sine (330.0, 48000.0, 24000);
    samples.insert (samples.end(), upper.begin(), upper.end());
    const auto rec = recordingOf (samples, 48000.0);
    EXPECT_NEAR (estimatePitchYin (rec, -500, 40, 2500).hz, 220.0, 0.5);
    EXPECT_NEAR (estimatePitchYin (rec, 47990, 40, 2500).hz, 330.0, 0.5);
    EXPECT_NEAR (estimatePitchYin (rec, 1 << 30, 40, 2500).hz, 330.0, 0.5);
}

TEST (PitchDetection, MedianOfConfidentEstimates)
{
    // One estimate every 2400 samples reads exactly one 2400-sample stretch: four tones
    // of 200, 101, 100 and 102 Hz, then noise that no estimate trusts.
    const double sr = 48000.0;
    std::vector<float> samples;
    for (const double hz : { 200.0, 101.0, 100.0, 102.0 })
    {
        const auto part = sound::sine (hz, sr, 2400);
        samples.insert (samples.end(), part.begin(), part.end());
    }
    const auto noise = whiteNoise (48000, 3);
    samples.insert (samples.end(), noise.begin(), noise.end());
    const auto rec = recordingOf (samples, sr);

    const auto median = estimatePitchMedian (rec, 0);
    EXPECT_NEAR (median.hz, 102.0, 0.3);
    EXPECT_NEAR (median.confidence, estimatePitchYin (rec, 3 * 2400, 40, 2500).confidence, 1e-12);

    // From inside the noise nothing is trusted: the single estimate at the position.
    const auto fromNoise = estimatePitchMedian (rec, 12000);
    const auto single = estimatePitchYin (rec, 12000, 40, 2500);
    EXPECT_LT (single.confidence, 0.85);
    EXPECT_EQ (fromNoise.hz, single.hz);
    EXPECT_EQ (fromNoise.confidence, single.confidence);
}

namespace
{
// A struck bell by frequency modulation: a carrier under a modulator 1.4 times as high, whose
// index dies away faster than the sound. At the strike the partials (carrier +- whole
// multiples of the modulator) repeat together only at a fifth of the carrier; as the index
// falls the carrier rings on alone.
std::vector<float> fmBell (double hz, double sampleRate, double seconds)
{
    std::vector<float> out ((size_t) (seconds * sampleRate));
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = (double) i / sampleRate;
        const double index = 3.0 * std::exp (-2.5 * t);
        out[i] = (float) (0.8 * std::sin (2.0 * M_PI * hz * t + index * std::sin (2.0 * M_PI * hz * 1.4 * t)) * std::exp (-1.8 * t));
    }
    return out;
}

// Partials 2 to 8 of a fundamental that is itself missing, at a steady level.
std::vector<float> withoutFundamental (double hz, double sampleRate, size_t count, float level)
{
    std::vector<float> out (count);
    for (size_t i = 0; i < count; ++i)
    {
        double v = 0.0;
        for (int k = 2; k <= 8; ++k)
            v += std::sin (2.0 * M_PI * hz * k * (double) i / sampleRate) / k;
        out[i] = (float) (level * v);
    }
    return out;
}

std::vector<float> joined (std::vector<float> a, const std::vector<float>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace

TEST (PitchDetection, APeriodOfSeveralOfTheNotesPeriodsAtItsAttackIsReadAsTheNote)
{
    // Where a bell is struck, YIN finds the period in which its partials repeat together, a
    // fifth of its pitch; the pitch at that point is the note it rings on.
    const double sr = 48000.0;
    for (const double hz : { 330.0, 440.0 })
    {
        const auto bell = recordingOf (fmBell (hz, sr, 2.0), sr);
        EXPECT_NEAR (fixtures::centsBetween (estimatePitchYin (bell, 0, 40, 2500).hz, hz / 5.0), 0.0, 5.0) << hz;
        for (const int at : { 0, 4800 })
        {
            const auto e = estimatePitchAt (bell, at);
            EXPECT_NEAR (fixtures::centsBetween (e.hz, hz), 0.0, 5.0) << hz << " Hz bell at " << at;
            EXPECT_EQ (e.confidence, estimatePitchYin (bell, at, 40, 2500).confidence);
        }
    }

    // A plucked string whose first pass of noise repeats only every second period.
    const auto pluck = fixtures::karplusStrongPluck (217, sr, 2.0);
    const auto plucked = recordingOf (pluck.samples, sr);
    ASSERT_NEAR (fixtures::centsBetween (estimatePitchYin (plucked, 0, 40, 2500).hz, pluck.hz / 2.0), 0.0, 5.0);
    EXPECT_NEAR (fixtures::centsBetween (estimatePitchAt (plucked, 0).hz, pluck.hz), 0.0, 5.0);
}

TEST (PitchDetection, ThePitchAtAPointIsYinsWhereThePeriodFoundIsTheNotes)
{
    const double sr = 48000.0;
    std::vector<std::pair<const char*, MonoRecording>> cases;
    for (const double hz : { 41.0, 110.0, 440.0, 2400.0 })
        cases.push_back ({ "sine", recordingOf (sound::sine (hz, sr, 48000), sr) });
    cases.push_back ({ "pluck", recordingOf (fixtures::karplusStrongPluck (108, sr, 2.0).samples, sr) });
    cases.push_back ({ "piano-like", recordingOf (fixtures::inharmonicTone (55.0, 0.0002, sr, 1.5).samples, sr) });
    cases.push_back ({ "sung", recordingOf (fixtures::vibratoVoice (196.0, sr, 1.5).samples, sr) });
    // A note heard from its upper partials alone stays that note.
    cases.push_back ({ "no fundamental", recordingOf (withoutFundamental (100.0, sr, 96000, 0.3f), sr) });
    // A low note and then its octave: each is read where it sounds.
    cases.push_back ({ "octave up", recordingOf (joined (sound::sine (110.0, sr, 24000), sound::sine (220.0, sr, 72000, 0.3f)), sr) });
    // A note without its fundamental and then a louder one at twice its pitch: a new note.
    cases.push_back ({ "next note", recordingOf (joined (withoutFundamental (100.0, sr, 24000, 0.1f), sound::sine (200.0, sr, 72000)), sr) });

    for (const auto& [what, recording] : cases)
        for (const int at : { 0, 2000, 12000 })
        {
            const auto yin = estimatePitchYin (recording, at, 40, 2500);
            const auto e = estimatePitchAt (recording, at);
            EXPECT_EQ (e.hz, yin.hz) << what << " at " << at;
            EXPECT_EQ (e.confidence, yin.confidence) << what << " at " << at;
        }
}

TEST (PitchDetection, NoteNamesAndPitchTexts)
{
    const std::vector<std::pair<double, const char*>> names {
        { 440.0, "A4" }, { 261.63, "C4" }, { 27.5, "A0" }, { 0.0, "-" }, { -3.0, "-" }, { 466.16, "A#4" }, { 4186.0, "C8" }
    };
    for (const auto& [hz, name] : names)
        EXPECT_EQ (noteName (hz), juce::String (name)) << hz;

    const std::vector<std::pair<double, const char*>> texts {
        { 440.0, "A4 +0 cents, 440.0 Hz" }, { 445.0, "A4 +20 cents, 445.0 Hz" }, { 430.0, "A4 -40 cents, 430.0 Hz" },
        { 0.0, "no pitch found" }
    };
    for (const auto& [hz, text] : texts)
        EXPECT_EQ (describePitch ({ hz, 0.5 }), juce::String (text)) << hz;
}

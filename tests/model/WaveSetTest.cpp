/*
 * Checks the band-limited copies made of one wave cycle, the choice among them for a pitch, and
 * the basic wave shapes. Level 0 is the cycle itself, and each level after it holds harmonics up
 * to 1024 >> level. The tests build a cycle, filter it and compare it sample by sample or by the
 * strength of single harmonics. The choice of level is tested by itself, against half the sample
 * rate.
 */
#include "model/WaveSet.h"
#include "model/WaveShapes.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
constexpr double twoPi = 2.0 * 3.14159265358979323846;

WaveFrame harmonicSine (int k, float amplitude = 1.0f)
{
    WaveFrame frame;
    for (int i = 0; i < waveFrameSize; ++i)
        frame[(size_t) i] = amplitude * (float) std::sin (twoPi * k * i / waveFrameSize);
    return frame;
}

// The amplitude of harmonic k in a cycle, measured by a direct transform.
double harmonicAmplitude (const WaveFrame& frame, int k)
{
    // Summing against both cosine and sine makes the result independent of phase, and 2 / size
    // scales a full sine to 1. That scale holds for harmonics between 0 and half the frame size.
    double re = 0.0, im = 0.0;
    for (int j = 0; j < waveFrameSize; ++j)
    {
        re += frame[(size_t) j] * std::cos (twoPi * k * j / waveFrameSize);
        im += frame[(size_t) j] * std::sin (twoPi * k * j / waveFrameSize);
    }
    return 2.0 / waveFrameSize * std::hypot (re, im);
}

float largestDifference (const WaveFrame& a, const WaveFrame& b)
{
    float d = 0.0f;
    for (int i = 0; i < waveFrameSize; ++i)
        d = std::max (d, std::abs (a[(size_t) i] - b[(size_t) i]));
    return d;
}
} // namespace

TEST (WaveSet, AThirdHarmonicSineSurvivesEveryLevelThatHoldsIt)
{
    const auto frame = harmonicSine (3);
    const auto set = bandLimitFrame (frame);

    EXPECT_EQ (set->levels[0], frame);
    // Level 8 is the last that can hold a third harmonic, because 1024 >> 8 is 4 and 1024 >> 9 is
    // 2.
    for (int level = 1; level <= 8; ++level)
        EXPECT_LT (largestDifference (set->levels[(size_t) level], frame), 1.0e-4f) << "level " << level;

    for (int level = 9; level <= 10; ++level)
        for (float s : set->levels[(size_t) level])
            ASSERT_NEAR (s, 0.0f, 1.0e-5f) << "level " << level << " holds only harmonics up to 2";
}

TEST (WaveSet, AConstantFrameGivesItsValueAtEveryLevel)
{
    WaveFrame frame;
    // A constant is harmonic zero, which must pass at every level, down to the one that keeps just
    // the fundamental.
    frame.fill (0.3f);
    const auto set = bandLimitFrame (frame);
    for (int level = 1; level < waveSetLevelCount; ++level)
        for (float s : set->levels[(size_t) level])
            ASSERT_NEAR (s, 0.3f, 1.0e-6f) << "level " << level;
}

// A saw holds every harmonic: each level must keep the harmonics up to its limit
// at their full strength and hold nothing above it.
TEST (WaveSet, EachLevelOfASawStopsAtItsHighestHarmonic)
{
    const auto saw = makeSawFrame();
    const auto set = bandLimitFrame (saw);

    for (int level = 1; level < waveSetLevelCount; ++level)
    {
        const int highest = 1024 >> level;
        const auto& wave = set->levels[(size_t) level];

        EXPECT_NEAR (harmonicAmplitude (wave, highest), harmonicAmplitude (saw, highest), 1.0e-6) << "level " << level;
        // The fundamental of a saw between -1 and 1 has the amplitude 2 / pi.
        EXPECT_NEAR (harmonicAmplitude (wave, 1), 2.0 / 3.14159265358979323846, 1.0e-4) << "level " << level;
        EXPECT_LT (harmonicAmplitude (wave, highest + 1), 1.0e-5) << "level " << level;
        // Level 1 is left out: twice its limit is 1024, half the frame size, where each sine term
        // of the measurement is zero and its scale no longer fits.
        if (highest * 2 < 1024)
            EXPECT_LT (harmonicAmplitude (wave, highest * 2), 1.0e-5) << "level " << level;
    }
}

TEST (WaveSet, MipLevelIsTheFirstWhoseHarmonicsFitBelowHalfTheRate)
{
    struct Case { double hz, rate; int level; };
    // For 440 Hz at 44100, half the rate leaves room for 50 harmonics: level 4 has 64 and level 5
    // has 32, so 5 is chosen. Zero and negative pitches give level 0; at 30000 Hz not even the
    // fundamental fits, and the last level is used.
    for (const auto& c : { Case { 440.0, 44100.0, 5 }, Case { 100.0, 44100.0, 3 }, Case { 21.5, 44100.0, 0 },
                           Case { 20000.0, 44100.0, 10 }, Case { 0.0, 44100.0, 0 }, Case { -50.0, 44100.0, 0 },
                           Case { 440.0, 48000.0, 5 }, Case { 30000.0, 48000.0, 10 } })
        EXPECT_EQ (waveMipLevel (c.hz, c.rate), c.level) << c.hz << " Hz at " << c.rate;

    // Across the keyboard: the chosen level never aliases, and the level below it would.
    for (double hz = 8.0; hz < 22000.0; hz *= 1.013)
    {
        const int level = waveMipLevel (hz, 48000.0);
        const int highest = 1024 >> level;
        EXPECT_LE (highest * hz, 24000.0 * (1.0 + 1.0e-12)) << hz;
        if (level > 0 && level < 10)
            EXPECT_GT ((highest * 2) * hz, 24000.0) << hz;
    }
}

TEST (WaveShapes, ShapesPassThroughTheirCornerPoints)
{
    const auto sine = makeSineFrame(), square = makeSquareFrame(), saw = makeSawFrame(), triangle = makeTriangleFrame();
    EXPECT_FLOAT_EQ (sine[512], 1.0f);
    EXPECT_NEAR (sine[1024], 0.0f, 1.0e-6f);
    EXPECT_EQ (square[1023], 1.0f);
    EXPECT_EQ (square[1024], -1.0f);
    EXPECT_EQ (saw[0], -1.0f);
    EXPECT_EQ (saw[1024], 0.0f);
    EXPECT_LT (saw[2047], 1.0f);
    EXPECT_EQ (triangle[0], 0.0f);
    EXPECT_EQ (triangle[512], 1.0f);
    EXPECT_EQ (triangle[1536], -1.0f);
}

TEST (WaveShapes, SmoothingRemovesTheTopOfTheSpectrumAndKeepsTheBottom)
{
    // Alternating signs are the highest harmonic a frame can hold, so smoothing must leave
    // nothing.
    WaveFrame alternating;
    for (int i = 0; i < waveFrameSize; ++i)
        alternating[(size_t) i] = (i % 2 == 0) ? 1.0f : -1.0f;
    for (float s : smoothFrame (alternating))
        ASSERT_NEAR (s, 0.0f, 1.0e-6f);

    EXPECT_LT (largestDifference (smoothFrame (makeSineFrame()), makeSineFrame()), 1.0e-4f);
}

TEST (WaveShapes, RemovingTheOffsetCentresAndNormalises)
{
    WaveFrame silent {};
    // Silence has a peak of zero, and dividing by it would give NaN, which equals nothing; the
    // frame has to come back as it was.
    EXPECT_EQ (removeFrameOffset (silent), silent);

    // The mean is 0.5 + 1/2048. Once it is taken away and the spike is scaled to 1, the other 2047
    // samples are -1/2047 each, so the sum is zero again.
    WaveFrame spike;
    spike.fill (0.5f);
    spike[100] = 1.5f;
    const auto result = removeFrameOffset (spike);

    double sum = 0.0;
    float peak = 0.0f;
    for (float s : result)
    {
        sum += s;
        peak = std::max (peak, std::abs (s));
    }
    EXPECT_EQ (peak, 1.0f);
    EXPECT_NEAR (sum / waveFrameSize, 0.0, 1.0e-6);
    EXPECT_EQ (result[100], 1.0f);
}

#include "engine/analysis/Capture.h"
#include "tests/engine/analysis/RecordingFixtures.h"
#include "tests/support/SoundMeasure.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>

namespace
{
MonoRecording recordingOf (const std::vector<float>& samples, double sampleRate = 48000.0)
{
    MonoRecording r;
    r.samples.setSize (1, (int) samples.size());
    if (! samples.empty())
        r.samples.copyFrom (0, 0, samples.data(), (int) samples.size());
    r.sampleRate = sampleRate;
    r.name = "take.wav";
    return r;
}

std::vector<float> sawtooth (double hz, double sampleRate, size_t count, double startPhase = 0.0)
{
    std::vector<float> v (count);
    for (size_t i = 0; i < count; ++i)
    {
        const double phase = startPhase + hz * (double) i / sampleRate;
        v[i] = (float) (0.8 * (2.0 * (phase - std::floor (phase)) - 1.0));
    }
    return v;
}

// Largest difference between a frame and one cycle of a sine that starts rising from 0.
double harmonicShare (const WaveFrame& frame, int harmonic);
float distanceFromSine (const WaveFrame& frame)
{
    float worst = 0.0f;
    for (int j = 0; j < waveFrameSize; ++j)
        worst = std::max (worst, std::abs (frame[(size_t) j] - (float) std::sin (2.0 * M_PI * j / waveFrameSize)));
    return worst;
}

// Share of a frame's energy (without its mean) in one harmonic.
double harmonicShare (const WaveFrame& frame, int harmonic)
{
    double re = 0.0, im = 0.0, total = 0.0;
    const double mean = [&] { double m = 0; for (float v : frame) m += v; return m / waveFrameSize; }();
    for (int j = 0; j < waveFrameSize; ++j)
    {
        const double v = frame[(size_t) j] - mean;
        re += v * std::cos (2.0 * M_PI * harmonic * j / waveFrameSize);
        im += v * std::sin (2.0 * M_PI * harmonic * j / waveFrameSize);
        total += v * v;
    }
    return total > 0.0 ? 2.0 * (re * re + im * im) / waveFrameSize / total : 0.0;
}

float framePeak (const WaveFrame& frame) { return sound::peak (frame.data(), frame.size()); }

double frameMean (const WaveFrame& frame)
{
    double sum = 0.0;
    for (const float v : frame)
        sum += v;
    return sum / waveFrameSize;
}
} // namespace

TEST (CaptureCycle, OneCycleOfASineStartsAtItsRisingZero)
{
    const auto rec = recordingOf (sound::sine (220.0, 48000, 48000));
    int start = -1;
    const auto frame = captureCycleFrame (rec, 1000, { 220.0, 1.0 }, 8, start, true);
    ASSERT_TRUE (frame.has_value());
    // The next rising zero after sample 1000 of a 220 Hz sine lies at a whole period.
    const double periodSamples = 48000.0 / 220.0;
    EXPECT_NEAR (start, std::ceil (std::ceil (1000 / periodSamples) * periodSamples), 1.0);
    EXPECT_LT (distanceFromSine (*frame), 0.01f);
}

TEST (CaptureCycle, SeamOfACutSawtoothIsClosed)
{
    // A sawtooth cut with a slightly wrong period: the cycles do not meet end to start.
    const auto rec = recordingOf (sawtooth (200.0, 48000, 48000, 0.37));
    int start = 0;
    for (const bool normalise : { true, false })
    {
        const auto frame = captureCycleFrame (rec, 3001, { 203.0, 1.0 }, 4, start, normalise);
        ASSERT_TRUE (frame.has_value());
        const auto& f = *frame;
        const float continuation = 2.0f * f[waveFrameSize - 1] - f[waveFrameSize - 2];
        EXPECT_NEAR (f[0], continuation, 1e-4f);
        EXPECT_NEAR (frameMean (f), 0.0, 1e-6);
        if (normalise)
            EXPECT_FLOAT_EQ (framePeak (f), 1.0f);
        else
            EXPECT_LT (framePeak (f), 1.0f);
    }
}

TEST (CaptureCycle, AveragingCyclesLowersTheNoise)
{
    std::mt19937 random (11);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    auto samples = sound::sine (110.0, 48000, 96000, 0.8f);
    for (auto& s : samples)
        s += noise (random);
    const auto rec = recordingOf (samples);

    int start = 0;
    const auto one = captureCycleFrame (rec, 500, { 110.0, 1.0 }, 1, start, true);
    const auto many = captureCycleFrame (rec, 500, { 110.0, 1.0 }, 64, start, true);
    ASSERT_TRUE (one && many);
    // What is not the tone's own cycle is noise: 64 periods hold far less of it.
    const double noiseOfOne = 1.0 - harmonicShare (*one, 1);
    const double noiseOfMany = 1.0 - harmonicShare (*many, 1);
    EXPECT_LT (noiseOfMany, noiseOfOne / 10.0);
    EXPECT_LT (noiseOfMany, 0.005);
}

TEST (CaptureCycle, CyclesAreHeldTo1To64AndMustFit)
{
    // 40 Hz at 48000 Hz: 64 cycles need more than 64 * 1200 + 2 samples after the start,
    // which is sample 1 of a sine that starts at 0.
    const auto fits = recordingOf (sound::sine (40.0, 48000, 64 * 1200 + 4));
    const auto tooShort = recordingOf (sound::sine (40.0, 48000, 64 * 1200 + 3));
    const PitchEstimate pitch { 40.0, 1.0 };
    int start = 0;
    EXPECT_TRUE (captureCycleFrame (fits, 0, pitch, 64, start, true).has_value());
    EXPECT_TRUE (captureCycleFrame (fits, 0, pitch, 100, start, true).has_value());
    EXPECT_FALSE (captureCycleFrame (tooShort, 0, pitch, 64, start, true).has_value());
    EXPECT_FALSE (captureCycleFrame (tooShort, 0, pitch, 1000, start, true).has_value());
    EXPECT_EQ (*captureCycleFrame (fits, 0, pitch, 0, start, false), *captureCycleFrame (fits, 0, pitch, 1, start, false));
    EXPECT_EQ (*captureCycleFrame (fits, 0, pitch, -5, start, false), *captureCycleFrame (fits, 0, pitch, 1, start, false));
}

TEST (CaptureCycle, StartAndRefusals)
{
    int start = -1;
    // Position 0 searches from sample 1, the first with a sample before it: a sine half a
    // sample late rises through zero between samples 0 and 1.
    std::vector<float> late (4800);
    for (size_t i = 0; i < late.size(); ++i)
        late[i] = (float) std::sin (2.0 * M_PI * 480.0 * ((double) i - 0.5) / 48000.0);
    const auto sine = recordingOf (late);
    ASSERT_TRUE (captureCycleFrame (sine, 0, { 480.0, 1.0 }, 1, start, true));
    EXPECT_EQ (start, 1);
    ASSERT_TRUE (captureCycleFrame (sine, 2, { 480.0, 1.0 }, 1, start, true));
    EXPECT_EQ (start, 101);

    // Sound that never crosses zero starts at the position itself.
    std::vector<float> raised = sound::sine (480.0, 48000, 4800, 0.3f);
    for (auto& v : raised)
        v += 0.5f;
    ASSERT_TRUE (captureCycleFrame (recordingOf (raised), 777, { 480.0, 1.0 }, 2, start, true));
    EXPECT_EQ (start, 777);

    // No pitch, or no room for the cycles.
    EXPECT_FALSE (captureCycleFrame (sine, 0, { 0.0, 1.0 }, 1, start, true));
    EXPECT_FALSE (captureCycleFrame (sine, 4700, { 480.0, 1.0 }, 2, start, true));
}

TEST (CaptureSample, FromThePositionToTheEndRootedAtThePitch)
{
    const double sr = 48000.0;
    auto samples = sound::sine (220.0, sr, 11 * 48000, 0.25f);
    const auto rec = recordingOf (samples);

    // A trusted pitch is taken as given.
    const auto sample = makeSampleFromRecording (rec, 48000, { 221.5, 0.95 });
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->buffer.getNumChannels(), 1);
    EXPECT_EQ (sample->buffer.getNumSamples(), 10 * 48000);
    EXPECT_EQ (sample->rootHz, 221.5);
    EXPECT_EQ (sample->sampleRate, sr);
    EXPECT_EQ (sample->name, "take.wav");
    EXPECT_FALSE (sample->hasLoop());
    EXPECT_TRUE (sample->slices.empty());
    EXPECT_NEAR (sample->buffer.getMagnitude (0, 0, sample->buffer.getNumSamples()), 0.9f, 1e-5f);
    // 4 ms fade-in: silent at the start, full level from sample 192 on.
    const float* s = sample->buffer.getReadPointer (0);
    EXPECT_EQ (s[0], 0.0f);
    EXPECT_LT (std::abs (s[96]), 0.9f * 0.5f + 1e-3f);
    EXPECT_NEAR (s[500], samples[48500] * 0.9f / 0.25f, 1e-4f);

    // An untrusted pitch is measured again from the position.
    const auto measured = makeSampleFromRecording (rec, 48000, { 300.0, 0.5 });
    ASSERT_NE (measured, nullptr);
    EXPECT_NEAR (fixtures::centsBetween (measured->rootHz, 220.0), 0.0, 1.0);

    // Too little left.
    EXPECT_EQ (makeSampleFromRecording (rec, rec.samples.getNumSamples() - 2, { 220.0, 1.0 }), nullptr);
    EXPECT_EQ (makeSampleFromRecording (rec, 0, { 0.0, 1.0 }), nullptr);
}

TEST (CaptureSample, SilenceGivesASilentSample)
{
    const auto sample = makeSampleFromRecording (recordingOf (std::vector<float> (48000, 0.0f)), 0, {});
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->buffer.getMagnitude (0, 0, 48000), 0.0f);
    EXPECT_NEAR (sample->rootHz, 48000.0 / 19.0, 1e-9);
}

TEST (CaptureWavetable, CoversTheSustainOfADecayingNote)
{
    // 0.3 s of silence, then a 220 Hz note that falls 30 dB in 1.5 s, in 4 s.
    const double sr = 48000.0;
    std::vector<float> samples (4 * 48000, 0.0f);
    const double tau = 1.5 / std::log (1.0 / 0.0316);
    for (size_t i = 14400; i < samples.size(); ++i)
    {
        const double t = (double) (i - 14400) / sr;
        const double level = std::min (1.0, t / 0.01) * std::exp (-t / tau);
        samples[i] = (float) (0.7 * level * (std::sin (2 * M_PI * 220 * t) + 0.3 * std::sin (2 * M_PI * 440 * t)));
    }
    const auto rec = recordingOf (samples);

    const auto table = captureWavetableFrames (rec, 0, {}, 8);
    ASSERT_TRUE (table.has_value());
    ASSERT_EQ (table->frames.size(), 8u);
    EXPECT_NEAR (table->startSample, 14400, 1024);
    EXPECT_NEAR (table->endSample, 14400 + 1.5 * sr, 2048);
    EXPECT_NEAR (table->seconds, (table->endSample - table->startSample) / sr, 1e-12);

    // Scaled together: the loudest sample is 1 and the fading shows in later frames.
    float loudest = 0.0f;
    for (const auto& f : table->frames)
        loudest = std::max (loudest, framePeak (f));
    EXPECT_FLOAT_EQ (loudest, 1.0f);
    EXPECT_GT (framePeak (table->frames.front()), 0.8f);
    EXPECT_LT (framePeak (table->frames.back()), 0.1f);

    // The frame count is held to 2 .. 32.
    EXPECT_EQ (captureWavetableFrames (rec, 0, { 220.0, 1.0 }, 1)->frames.size(), 2u);
    EXPECT_EQ (captureWavetableFrames (rec, 0, { 220.0, 1.0 }, 50)->frames.size(), 32u);
}

TEST (CaptureWavetable, FollowsDriftButNotOctaveJumps)
{
    const double sr = 48000.0;
    // A sine gliding from 200 to 215 Hz over two seconds: frames follow the local pitch.
    std::vector<float> glide (2 * 48000);
    double phase = 0.0;
    for (size_t i = 0; i < glide.size(); ++i)
    {
        phase += (200.0 + 15.0 * (double) i / (double) glide.size()) / sr;
        glide[i] = (float) (0.5 * std::sin (2 * M_PI * phase));
    }
    const auto gliding = captureWavetableFrames (recordingOf (glide), 0, { 200.0, 1.0 }, 6);
    ASSERT_TRUE (gliding.has_value());
    for (const auto& f : gliding->frames)
        EXPECT_LT (distanceFromSine (f), 0.03f);

    // A 200 Hz note joined half way by an equally loud 100 Hz tone below it: there the
    // local estimate reads the octave below, which the frames ignore. Cut at the note's
    // period, two cycles cancel the lower tone and leave one clean cycle of the note.
    auto jump = sound::sine (200.0, sr, 96000, 0.4f);
    const auto lower = sound::sine (100.0, sr, 96000, 0.4f);
    for (size_t i = 48000; i < jump.size(); ++i)
        jump[i] += lower[i];
    const auto rec = recordingOf (jump);
    ASSERT_NEAR (estimatePitchYin (rec, 90000, 40, 2500).hz, 100.0, 1.0);
    const auto table = captureWavetableFrames (rec, 0, { 200.0, 1.0 }, 4);
    ASSERT_TRUE (table.has_value());
    EXPECT_GT (harmonicShare (table->frames.back(), 1), 0.99);
}

TEST (CaptureWavetable, NothingFromSilenceOrATooShortNote)
{
    EXPECT_FALSE (captureWavetableFrames (recordingOf (std::vector<float> (96000, 0.0f)), 0, {}, 8).has_value());

    // Three periods of 100 Hz, then a little silence.
    auto shortNote = sound::sine (100.0, 48000, 1440, 0.5f);
    shortNote.resize (3440, 0.0f);
    EXPECT_FALSE (captureWavetableFrames (recordingOf (shortNote), 0, { 100.0, 1.0 }, 8).has_value());
}

TEST (CaptureWavetable, UnusableInputGivesNothing)
{
    // An empty recording, one without a rate, and a pitch far below anything playable.
    const auto tone = sound::sine (220.0, 48000, 48000);
    const auto noRate = recordingOf (tone, 0.0);
    const auto nanRate = recordingOf (tone, std::nan (""));
    const auto empty = recordingOf ({});
    int start = 0;
    for (const MonoRecording* rec : { &noRate, &nanRate, &empty })
    {
        EXPECT_EQ (estimatePitchYin (*rec, 0, 40, 2500).hz, 0.0);
        EXPECT_EQ (estimatePitchMedian (*rec, 0).hz, 0.0);
        EXPECT_FALSE (captureCycleFrame (*rec, 0, { 220.0, 1.0 }, 4, start, true));
        EXPECT_FALSE (captureWavetableFrames (*rec, 0, { 220.0, 1.0 }, 8));
        EXPECT_EQ (makeSampleFromRecording (*rec, 0, { 220.0, 1.0 }), nullptr);
    }
    const auto good = recordingOf (tone);
    EXPECT_FALSE (captureCycleFrame (good, 0, { 1e-300, 1.0 }, 4, start, true));
    EXPECT_FALSE (captureWavetableFrames (good, 0, { 1e-300, 1.0 }, 8));
}

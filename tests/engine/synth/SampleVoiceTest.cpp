/*
 * Generated samples are played through a layer's synthesiser and judged by the rendered left
 * channel: pitch by a spectrum's peak, looping by loudness and active voices, slices by level at
 * chosen samples. The rig publishes the sample and selects it as source before the first render.
 * Sample frames count at 48 kHz, output at 44.1 kHz.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "SynthTestRig.h"
#include "tests/support/SoundMeasure.h"

namespace
{
using Rig = SynthTestRig;

// A 48 kHz sample of a 1000 Hz sine (or of the given values), played as the layer's source.
std::shared_ptr<SampleData> makeSample (int length, std::function<float (int)> value = {})
{
    auto s = std::make_shared<SampleData>();
    s->buffer.setSize (1, length);
    for (int i = 0; i < length; ++i)
        s->buffer.setSample (0, i, value ? value (i) : 0.5f * (float) std::sin (2.0 * M_PI * 1000.0 * i / 48000.0));
    return s;
}

struct SampleRig : Rig
{
    explicit SampleRig (std::shared_ptr<SampleData> s)
    {
        settings.source = 1;
        settings.release = 0.01f;
        sample.publish (std::move (s));
    }
};
} // namespace

TEST (SampleVoice, PlaysAtItsOwnSpeedAtTheRootAndByKeyElsewhere)
{
    for (const auto [key, hz] : { std::pair { 60, 1000.0 }, std::pair { 72, 2000.0 }, std::pair { 48, 500.0 } })
    {
        SampleRig rig (makeSample (48000));
        rig.render (rig.at (0.3), { { 0, Rig::on (key) } });
        // The window starts well after the 1 ms attack. A root of 261.63 Hz lies just above middle
        // C's 261.6256 Hz, so key 60 should peak near 999.98 Hz.
        EXPECT_NEAR (sound::fftPeakFrequency (rig.left.data() + 500, 8192, 44100.0), hz * 261.6256 / 261.63, hz * 0.002) << key;
    }
}

TEST (SampleVoice, LoopsOnlyALoopLongerThan63Frames)
{
    struct Case { int loopStart, loopEnd; bool stillSounding; };
    // Unlooped, 2400 frames end after 50 ms. The loops span 50, 64 and 0 frames, so the middle
    // case alone may still sound at 0.4 s.
    for (const auto c : { Case { 1000, 1050, false }, Case { 1000, 1064, true }, Case { 0, 0, false } })
    {
        auto s = makeSample (2400);
        s->loopStart = c.loopStart;
        s->loopEnd = c.loopEnd;
        SampleRig rig (s);
        rig.render (rig.at (0.5), { { 0, Rig::on (60) } });
        EXPECT_EQ (rig.synth->countActiveVoices() == 1, c.stillSounding) << c.loopEnd;
        EXPECT_EQ (sound::rms (rig.left.data() + rig.at (0.4), 1000) > 0.01, c.stillSounding) << c.loopEnd;
    }
}

TEST (SampleVoice, SlicesPlayOneKeyEachFromNote48)
{
    // Eight slices of 1000 frames, slice k holding the constant (k + 1) / 10.
    auto sliced = makeSample (8000, [] (int i) { return 0.1f * (float) (i / 1000 + 1); });
    for (int k = 0; k < 8; ++k)
        sliced->slices.push_back (k * 1000);
    sliced->loopStart = 0; // loop points are ignored with slices
    sliced->loopEnd = 7000;

    struct Case { int key; float level; };
    for (const auto c : { Case { 47, 0.0f }, Case { 48, 0.1f }, Case { 51, 0.4f }, Case { 55, 0.8f }, Case { 56, 0.0f } })
    {
        SampleRig rig (sliced);
        // If speed also followed the key, key 48 would cancel this octave and still be sounding at
        // output sample 600.
        rig.settings.semitones = 12.0f; // slices keep their recorded speed apart from transpose
        rig.render (rig.at (0.2), { { 0, Rig::on (c.key) } });
        // Output sample 300 is frame 300 * 2 * 48000 / 44100 = 653, still inside the slice. Key 51
        // picks slice 3, level 0.4, giving 0.08.
        EXPECT_NEAR (rig.left[300], 0.2f * c.level, 1e-4f) << c.key;
        // At twice the speed, 1000 frames at 48 kHz last about 460 samples at 44.1 kHz.
        EXPECT_EQ (rig.left[600], 0.0f) << c.key;
        EXPECT_EQ (rig.synth->countActiveVoices(), 0) << c.key;
    }
}

TEST (SampleVoice, NoUsableSamplePlaysTheWavetable)
{
    // -1 means no sample, 2 a sample with too few frames. The default sine must then sound at key
    // 69's 440 Hz although source stays 1.
    for (int length : { -1, 2 })
    {
        SampleRig rig (length < 0 ? nullptr : makeSample (length));
        rig.render (rig.at (0.2), { { 0, Rig::on (69) } });
        EXPECT_NEAR (sound::fftPeakFrequency (rig.left.data() + 500, 4096, 44100.0), 440.0, 1.0);
    }
}

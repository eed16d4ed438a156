#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "SynthTestRig.h"

// Settings no editor offers but a damaged project file can hold: a sample transposed by
// thousands of semitones (or by NaN) races past its end at once. Its read position must
// never turn into a sample index outside the sample.
TEST (SampleVoiceExtremes, TranspositionsFarOutOfRangeReadOnlyInsideTheSample)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float semitones; bool loop, slices; };
    const Case cases[] = { { 4000.0f, false, false }, { 4000.0f, true, false }, { 4000.0f, false, true },
                           { -4000.0f, true, false }, { nan, true, false } };
    for (const auto& c : cases)
    {
        auto s = std::make_shared<SampleData>();
        s->buffer.setSize (1, 4000);
        for (int i = 0; i < 4000; ++i)
            s->buffer.setSample (0, i, 0.5f * (float) std::sin (0.05 * i));
        if (c.loop)
        {
            s->loopStart = 500;
            s->loopEnd = 3500;
        }
        if (c.slices)
            s->slices = { 0, 2000 };

        SynthTestRig rig;
        rig.settings.source = 1;
        rig.settings.semitones = c.semitones;
        rig.sample.publish (s);
        rig.render (rig.at (0.1), { { 0, SynthTestRig::on (60) }, { 10, SynthTestRig::on (48) } });
        for (const float x : rig.left)
            ASSERT_TRUE (std::abs (x) < 10.0f) << c.semitones << (c.loop ? " loop" : "");
    }
}

TEST (SampleVoiceExtremes, HugePitchSettingsStaySafeOnEverySource)
{
    // Values that reach the fields when a caller writes them directly (the key functions and
    // file readers hold settings within their ranges): every source must play them without
    // reading outside its sound or making its phase arithmetic infinite. Vibrato and unison
    // detune of 1e30 cents make the pitch itself infinite.
    struct Case { int source; float fineTune, bendRange, semitones, detune, vibAmount; int unison; };
    const Case cases[] = {
        { 1, 2147483648.0f, 2.0f, 0, 12, 0, 1 }, { 1, -2147483648.0f, 2.0f, 0, 12, 0, 1 },
        { 0, 2147483648.0f, 2.0f, 0, 12, 0, 1 }, { 0, -2147483648.0f, 2.0f, 0, 12, 0, 1 },
        { 1, 0.0f, 1.0e30f, 0, 12, 0, 1 }, { 0, 0.0f, 1.0e30f, 0, 12, 0, 1 },
        { 0, 0.0f, 2.0f, 1.0e30f, 12, 0, 1 }, { 1, 0.0f, 2.0f, -1.0e30f, 12, 0, 1 },
        { 0, 0.0f, 2.0f, 0, 1.0e30f, 0, 5 }, { 1, 0.0f, 2.0f, 0, 1.0e30f, 0, 5 },
        { 0, 0.0f, 2.0f, 0, 12, 1.0e30f, 1 }, { 1, 0.0f, 2.0f, 0, 12, 3.0e38f, 1 },
    };
    for (const auto& c : cases)
    {
        auto s = std::make_shared<SampleData>();
        s->buffer.setSize (1, 4000);
        for (int i = 0; i < 4000; ++i)
            s->buffer.setSample (0, i, 0.5f * (float) std::sin (0.05 * i));

        SynthTestRig rig;
        rig.settings.source = c.source;
        rig.settings.fineTune = c.fineTune;
        rig.settings.bendRange = c.bendRange;
        rig.settings.semitones = c.semitones;
        rig.settings.detune = c.detune;
        rig.settings.vibAmount = c.vibAmount;
        rig.settings.unison = c.unison;
        rig.sample.publish (s);
        rig.render (rig.at (0.1), { { 0, SynthTestRig::on (60) }, { 10, SynthTestRig::on (48) } });
        for (const float x : rig.left)
            ASSERT_TRUE (std::abs (x) < 10.0f) << "source " << c.source << " finetune " << c.fineTune << " semitones "
                                               << c.semitones << " detune " << c.detune << " vibrato " << c.vibAmount;
    }
}

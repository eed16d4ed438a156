// A voice's envelope steps a whole piece at a time; it must give the framework's ADSR
// values bit for bit, through every stage, note-off at any point, parameter changes while
// it runs, and zero times.
#include "engine/synth/VoiceEnvelope.h"
#include <gtest/gtest.h>
#include <random>

TEST (VoiceEnvelope, PiecesGiveTheFrameworkEnvelopesValues)
{
    std::mt19937 random (17);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto time = [&] { return unit (random) < 0.2f ? 0.0f : 0.0005f * std::pow (400.0f, unit (random)); };
    const auto parameters = [&] { return juce::ADSR::Parameters { time(), time(), unit (random) < 0.2f ? 1.0f : unit (random), time() }; };

    for (int run = 0; run < 300; ++run)
    {
        const double rate = run % 2 == 0 ? 48000.0 : 44100.0;
        juce::ADSR reference;
        VoiceEnvelope envelope;
        reference.setSampleRate (rate);
        envelope.setSampleRate (rate);
        const auto first = parameters();
        reference.setParameters (first);
        envelope.setParameters (first);
        const float scale = 0.2f * unit (random);

        for (int piece = 0; piece < 600; ++piece)
        {
            // Now and then a note-on, a note-off or new settings between pieces.
            const float event = unit (random);
            if (event < 0.03f)
            {
                reference.noteOn();
                envelope.noteOn();
            }
            else if (event < 0.06f)
            {
                reference.noteOff();
                envelope.noteOff();
            }
            else if (event < 0.07f)
            {
                const auto changed = parameters();
                reference.setParameters (changed);
                envelope.setParameters (changed);
            }

            const int d = 1 + (int) (random() % 16);
            float expected[16], got[16];
            const bool filled = piece % 2 == 0;
            float last = 0.0f;
            for (int i = 0; i < d; ++i)
                expected[i] = (last = reference.getNextSample()) * scale;
            if (filled)
            {
                envelope.fill (scale, got, d);
                for (int i = 0; i < d; ++i)
                    ASSERT_EQ (got[i], expected[i]) << "run " << run << ", piece " << piece << ", sample " << i;
            }
            else
            {
                ASSERT_EQ (envelope.advance (d), last) << "run " << run << ", piece " << piece;
            }
            ASSERT_EQ (envelope.isActive(), reference.isActive()) << "run " << run << ", piece " << piece;
        }
    }
}

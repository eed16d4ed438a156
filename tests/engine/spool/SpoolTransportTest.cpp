// The Spool's chop works out its wow and flutter sines once a control period and steps them on
// with the exact phase offsets of every sample; this test holds that form against the
// slower one that evaluates every sine on every sample. Both draw the same random values
// in the same order, so the chop decisions, dropouts, drags and hiss must agree too.
#include "engine/spool/Spool.h"
#include "engine/playback/SongClock.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
struct TransportCase
{
    const char* name;
    double rate;
    SpoolParams params;
    bool moveSettings; // settings change every few blocks, so the smoothed values move
    bool hold;         // Hold goes on and off
};

SpoolParams fullColour()
{
    SpoolParams p;
    p.wow = 3.0f;
    p.wowRate = 3.0f;
    p.flutter = 0.6f;
    p.tension = 1.0f;
    p.warp = 0.7f;
    p.width = 1.0f;
    p.chance = 0.9f;
    p.octave = 0.5f;
    p.reverse = 0.5f;
    p.damage = 1.0f;
    return p;
}

std::vector<TransportCase> cases()
{
    SpoolParams unsynced;
    unsynced.sync = false;
    unsynced.sliceMs = 70.0f;
    return {
        { "defaults", 48000.0, SpoolParams {}, false, false },
        { "full colour", 48000.0, fullColour(), false, false },
        { "full colour, moving settings", 48000.0, fullColour(), true, false },
        { "full colour, hold", 48000.0, fullColour(), false, true },
        { "44.1 kHz, slices in milliseconds", 44100.0, unsynced, true, true },
    };
}
} // namespace

// Block sizes from 1 to 300 so that the blocks end at every point of a control period;
// eight seconds of sound, long enough for small steady errors to add up.
TEST (SpoolTransport, ControlRateTransportPlaysAsEverySampleDoes)
{
    for (const auto& c : cases())
    {
        Spool exact, fast;
        for (auto* s : { &exact, &fast })
        {
            s->prepare (c.rate);
            s->ensureTape();
        }
        exact.setPerSampleTransport (true);

        std::mt19937 random (5);
        std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
        std::vector<float> l1 (300), r1 (300), l2 (300), r2 (300);
        double worstPosition = 0.0, worstOutput = 0.0, loudest = 0.0;
        int64_t done = 0;
        SpoolParams p = c.params;

        for (int block = 0; done < (int64_t) (8.0 * c.rate); ++block)
        {
            const int n = 1 + (int) (random() % 300);
            for (int i = 0; i < n; ++i)
            {
                const double t = (double) (done + i) / c.rate;
                l1[(size_t) i] = (float) (0.5 * std::sin (2.0 * 3.14159265358979 * 440.0 * t)) + noise (random);
                r1[(size_t) i] = (float) (0.4 * std::sin (2.0 * 3.14159265358979 * 660.0 * t)) + noise (random);
            }
            std::copy_n (l1.begin(), n, l2.begin());
            std::copy_n (r1.begin(), n, r2.begin());
            if (c.moveSettings && block % 40 == 0)
            {
                p.speed = block % 80 == 0 ? 0.7f : 1.3f;
                p.flutter = block % 120 == 0 ? 0.1f : 0.6f;
                p.wow = block % 160 == 0 ? 0.5f : 2.5f;
                p.width = block % 80 == 0 ? 0.2f : 0.9f;
            }
            if (c.hold)
                p.hold = (done / 48000) % 3 == 1;
            songClock.store (128.0, (double) done / c.rate * 128.0 / 60.0, true);

            exact.process (l1.data(), r1.data(), n, p, 0, 0);
            fast.process (l2.data(), r2.data(), n, p, 0, 0);
            done += n;

            double apart = std::abs (exact.getPlayPosition() - fast.getPlayPosition());
            apart = std::min (apart, std::abs (apart - exact.getLoopLength())); // across the seam
            worstPosition = std::max (worstPosition, apart);
            for (int i = 0; i < n; ++i)
            {
                worstOutput = std::max ({ worstOutput, (double) std::abs (l1[(size_t) i] - l2[(size_t) i]),
                                          (double) std::abs (r1[(size_t) i] - r2[(size_t) i]) });
                loudest = std::max (loudest, (double) std::abs (l1[(size_t) i]));
            }
        }
        songClock.store (120.0, 0.0, false);

        EXPECT_LT (worstPosition, 0.01) << c.name;
        EXPECT_LT (worstOutput, 1.0e-5) << c.name; // -100 dB of full scale
        EXPECT_GT (loudest, 0.1) << c.name;        // the tape did play
    }
}

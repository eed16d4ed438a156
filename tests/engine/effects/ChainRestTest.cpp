// A chain at rest renders no sample while its input is silent and its effects hold
// nothing, and sounds the same, bit for bit, as the full render: after tails that die
// away, settings moved while it rests, and sound coming back.
#include "engine/effects/ChainRest.h"
#include "engine/playback/OfflineRender.h"
#include "engine/SoundEngine.h"
#include "model/LayerParamKeys.h"
#include "tests/engine/effects/ChainTestRig.h"
#include "tests/support/Builders.h"
#include <gtest/gtest.h>
#include <cstring>

namespace
{
bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

std::vector<float> noiseBurst (int count, int seed)
{
    juce::Random random (seed);
    std::vector<float> v ((size_t) count);
    for (auto& x : v)
        x = (random.nextFloat() * 2.0f - 1.0f) * 0.8f;
    return v;
}
} // namespace

TEST (ChainRest, ARestingChainSoundsAsTheFullRenderBitForBit)
{
    // Whether the chain comes to rest again once sound has passed through it: the
    // framework's reverb never falls quite silent again (see ChainRest.h).
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, double>> settings;
        std::vector<std::pair<const char*, double>> movedWhileResting;
        bool restsAfterSound;
    };
    const Case cases[] = {
        { "reverb", { { "reverb_on", 1 }, { "reverb_size", 0.7 }, { "reverb_mix", 1 } }, { { "reverb_size", 0.3 } }, false },
        { "delay", { { "delay_on", 1 }, { "delay_time", 0.375 }, { "delay_feedback", 0.4 }, { "delay_mix", 1 } },
          { { "delay_time", 0.2 } }, true },
        { "chorus", { { "mod_on", 1 }, { "mod_type", 0 }, { "mod_depth", 0.6 }, { "mod_mix", 1 } }, { { "mod_rate", 3.0 } }, true },
        { "flanger", { { "mod_on", 1 }, { "mod_type", 1 }, { "mod_feedback", 0.7 } }, {}, true },
        { "phaser", { { "mod_on", 1 }, { "mod_type", 2 }, { "mod_feedback", 0.5 } }, { { "mod_depth", 0.2 } }, true },
        { "all three", { { "reverb_on", 1 }, { "delay_on", 1 }, { "delay_feedback", 0.6 }, { "mod_on", 1 } },
          { { "reverb_mix", 0.2 }, { "delay_time", 0.05 } }, false },
        // With the reverb's mix at 0 its output is silent while it still rings inside.
        { "silent reverb mix", { { "reverb_on", 1 }, { "reverb_mix", 0 } }, { { "reverb_mix", 1 } }, false },
    };

    constexpr int block = 256;
    constexpr int second = 48000 / block;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChainRig resting, full;
        full.chain.mayRest = false;
        for (auto* rig : { &resting, &full })
            for (const auto& [key, value] : c.settings)
                rig->set (key, value);

        // 20 s of silence (the settings moved after 10), a burst of sound, 60 s of silence,
        // and sound again.
        const int soundAt = 20 * second, againAt = 80 * second, blocks = againAt + 40;
        const auto burst = noiseBurst (40 * block, 3);
        std::vector<float> left[2], right[2];
        juce::int64 restedBeforeMove = 0, restedBeforeSound = 0;
        for (int b = 0; b < blocks; ++b)
        {
            const bool sounds = (b >= soundAt && b < soundAt + 40) || b >= againAt;
            if (b == 10 * second)
            {
                restedBeforeMove = resting.chain.restedBlocks;
                for (auto* rig : { &resting, &full })
                    for (const auto& [key, value] : c.movedWhileResting)
                        rig->set (key, value);
            }
            if (b == soundAt)
                restedBeforeSound = resting.chain.restedBlocks;
            int r = 0;
            for (auto* rig : { &resting, &full })
            {
                auto& l = left[r];
                auto& rr = right[r];
                l.assign ((size_t) block, 0.0f);
                rr.assign ((size_t) block, 0.0f);
                if (sounds)
                    for (int i = 0; i < block; ++i)
                    {
                        l[(size_t) i] = burst[(size_t) ((b % 40) * block + i)];
                        rr[(size_t) i] = -0.5f * l[(size_t) i];
                    }
                renderEffectChain (rig->chain, l.data(), rr.data(), block, nullptr, nullptr);
                ++r;
            }
            ASSERT_TRUE (sameBits (left[0], left[1]) && sameBits (right[0], right[1])) << "block " << b;
        }
        EXPECT_GT (restedBeforeMove, 5 * second) << "the chain never came to rest";
        EXPECT_GT (restedBeforeSound, restedBeforeMove + 5 * second) << "the chain did not rest again after the move";
        if (c.restsAfterSound)
            EXPECT_GT (resting.chain.restedBlocks, restedBeforeSound + 5 * second) << "the chain did not rest after the sound";
        EXPECT_EQ (full.chain.restedBlocks, 0);
    }
}

// The program's start: the sends' reverb, delay and modulation rest while nothing is sent
// (the Spool's hiss always sounds); a note played through the reverb and the modulation
// gives the same bits as an engine whose chains never rest.
TEST (ChainRest, TheSendsRestWhileNothingIsSentAndSoundTheSame)
{
    KeyFrequencyTable keys;
    SoundEngine resting (keys), full (keys);
    for (auto& chain : full.sendChains)
        chain->mayRest = false;
    OfflineRenderer a (resting, 48000.0, 256), b (full, 48000.0, 256);
    juce::AudioBuffer<float> outA (2, 256), outB (2, 256);
    for (int block = 0; block < 200; ++block)
    {
        a.renderBlock (outA, 0, 256);
        b.renderBlock (outB, 0, 256);
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_GE (resting.sendChains[(size_t) k]->restedBlocks, 190) << "send " << k;
    EXPECT_EQ (resting.sendChains[3]->restedBlocks, 0);

    setLayerParam (resting.layer (0), "senda", 0.5);
    setLayerParam (full.layer (0), "senda", 0.5);
    setLayerParam (resting.layer (0), "sendc", 0.5);
    setLayerParam (full.layer (0), "sendc", 0.5);
    const auto restedBefore = resting.sendChains[1]->restedBlocks;
    for (int block = 0; block < 3000; ++block)
    {
        for (auto* r : { &a, &b })
        {
            r->liveMidi.clear();
            if (block == 10)
                r->liveMidi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 110), 0);
            if (block == 60)
                r->liveMidi.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
        }
        a.renderBlock (outA, 0, 256);
        b.renderBlock (outB, 0, 256);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (outA.getReadPointer (ch), outB.getReadPointer (ch), 256 * sizeof (float)), 0) << "block " << block;
    }
    // The delay, which heard nothing, rested all along.
    EXPECT_GE (resting.sendChains[1]->restedBlocks, restedBefore + 3000);
}

// The effects whose inner loops work in pieces of a block (pipelines, stretches, several
// samples at once) play the same bits whatever the block size, down to one sample, and
// whether or not they use their AVX2 loops.
#include "engine/effects/Avx2Loops.h"
#include "tests/engine/effects/ChainTestRig.h"
#include <gtest/gtest.h>

namespace
{
// Two different channels of noise with loud bursts, so limiters and compressors act.
void makeInput (std::vector<float>& left, std::vector<float>& right)
{
    juce::Random random (11);
    left.resize (6000);
    right.resize (6000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        const float burst = (i / 700) % 2 == 0 ? 0.2f : 1.4f;
        left[i] = (random.nextFloat() * 2.0f - 1.0f) * burst;
        right[i] = (random.nextFloat() * 2.0f - 1.0f) * burst * 0.7f;
    }
}

struct Case
{
    const char* on;
    const char* key;
    double value;
};

const Case cases[] = {
    { "eq_on", "eq_low", 6 },          { "amp_on", "amp_gain", 12 },      { "delay_on", "delay_time", 0.0004 },
    { "crush_on", "crush_rate", 7000 }, { "crush_on", "crush_bits", 3 },  { "limit_on", "limit_gain", 12 },
    { "mod_on", "mod_type", 0 },        { "mod_on", "mod_type", 1 },      { "mod_on", "mod_type", 2 },
    { "wah_on", "wah_rate", 9 },        { "dist_on", "dist_type", 0 },    { "dist_on", "dist_type", 1 },
    { "comp_on", "comp_threshold", -20 },
};

// The input through the one effect of a case, rendered in blocks of the given size.
void render (const Case& c, int blockSize, std::vector<float>& left, std::vector<float>& right)
{
    makeInput (left, right);
    ChainRig rig;
    rig.set (c.on, 1);
    rig.set (c.key, c.value);
    rig.render (left, right, blockSize);
}
} // namespace

TEST (EffectSameBits, EachEffectPlaysTheSameBitsInAnyBlockSize)
{
    for (const auto& c : cases)
    {
        std::vector<float> wholeLeft, wholeRight;
        render (c, 6000, wholeLeft, wholeRight);

        for (int blockSize : { 1, 2, 3, 4, 5, 7, 64, 100 })
        {
            std::vector<float> left, right;
            render (c, blockSize, left, right);
            EXPECT_TRUE (left == wholeLeft && right == wholeRight) << c.key << " " << c.value << ", blocks of " << blockSize;
        }
    }
}

TEST (EffectSameBits, EachEffectPlaysTheSameBitsWithoutItsAvx2Loops)
{
    const bool usual = useAvx2Loops;
    for (const auto& c : cases)
        for (int blockSize : { 100, 7 })
        {
            std::vector<float> wideLeft, wideRight, narrowLeft, narrowRight;
            render (c, blockSize, wideLeft, wideRight);
            useAvx2Loops = false;
            render (c, blockSize, narrowLeft, narrowRight);
            useAvx2Loops = usual;
            EXPECT_TRUE (narrowLeft == wideLeft && narrowRight == wideRight) << c.key << " " << c.value << ", blocks of " << blockSize;
        }
}

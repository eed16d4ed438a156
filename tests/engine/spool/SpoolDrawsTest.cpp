// The Spool's random values are worked out ahead, eight runs of the sequence at a time;
// whatever room is asked for and however many are taken between, they must come out as
// the plain sequence gives them, one step after another.
#include "engine/spool/SpoolDraws.h"
#include <gtest/gtest.h>
#include <random>

namespace
{
// The sequence written out step by step, as the Spool has always drawn it.
float plainValue (uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (float) (state >> 8) / 16777216.0f;
}
} // namespace

TEST (SpoolDraws, GiveThePlainSequenceInOrderHoweverTheyAreTaken)
{
    SpoolDraws draws;
    std::mt19937 pattern (3);
    uint32_t state = 0x9e3779b9u;

    // Far past the first jump of the generators, with rooms of every size up to a batch
    // and takes that leave anything from nothing to almost a batch untaken.
    for (int round = 0; round < 3000; ++round)
    {
        const int room = round % 50 == 0 ? SpoolDraws::batch : (int) (pattern() % 300);
        draws.ensure (room);
        const int taken = room == 0 ? 0 : (int) (pattern() % (unsigned) (room + 1));
        for (int i = 0; i < taken; ++i)
        {
            const float expected = plainValue (state);
            ASSERT_EQ (draws.take(), expected) << "round " << round << ", value " << i;
        }
    }

    // Back to the start: the same first values as a new source.
    draws.restart();
    uint32_t fresh = 0x9e3779b9u;
    draws.ensure (SpoolDraws::batch);
    for (int i = 0; i < SpoolDraws::batch; ++i)
        ASSERT_EQ (draws.take(), plainValue (fresh));
}

/*
 * Checks the offset in cents that makes a key sound at a typed frequency, given its present offset
 * and frequency.
 */
#include "model/KeyRetune.h"
#include <cmath>
#include <gtest/gtest.h>

TEST (KeyRetune, TypedFrequencyBecomesTheKeysFrequency)
{
    struct Case { double offset, frequency, typed, expected; };
    // The present offset is taken out first: at -50 cents the untuned key is 261.63, so typing 250
    // gives about -78.7.
    const Case cases[] = {
        { 0.0, 440.0, 880.0, 1200.0 },           // an octave up
        { 0.0, 440.0, 440.0, 0.0 },
        { 100.0, 440.0 * std::pow (2.0, 100.0 / 1200.0), 440.0, 0.0 }, // undoes an earlier offset
        { -50.0, 261.6255653005986 * std::pow (2.0, -50.0 / 1200.0), 250.0, 1200.0 * std::log2 (250.0 / 261.6255653005986) },
        { 35.0, 440.0, 0.0, 35.0 },              // nothing typed: unchanged
        { 35.0, 440.0, -3.0, 35.0 },
    };
    for (auto& c : cases)
        EXPECT_NEAR (retunedKeyOffset (c.offset, c.frequency, c.typed), c.expected, 1e-9) << c.typed;
}

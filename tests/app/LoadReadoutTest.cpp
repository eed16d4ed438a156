#include <gtest/gtest.h>
#include "app/LoadReadout.h"

TEST (LoadReadout, ColoursFollowTheRoundedPercent)
{
    struct Case { float peak; const char* text; juce::uint32 colour; };
    const Case cases[] = {
        { 0.0f, "Sound 0%", 0xff808080 },   { 0.694f, "Sound 69%", 0xff808080 }, { 0.7f, "Sound 70%", 0xffe8c050 },
        { 0.99f, "Sound 99%", 0xffe8c050 }, { 0.996f, "Sound 100%", 0xffff6b5a }, { 2.5f, "Sound 250%", 0xffff6b5a },
    };
    for (const auto& c : cases)
    {
        const auto readout = loadReadout (c.peak);
        EXPECT_EQ (readout.text, c.text) << c.peak;
        EXPECT_EQ (readout.colour, juce::Colour (c.colour)) << c.peak;
    }
}

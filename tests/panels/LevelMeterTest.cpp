// The level meter's falling hold and its colours, painted off screen and read back by pixels.
#include <gtest/gtest.h>
#include <cmath>
#include <juce_audio_basics/juce_audio_basics.h>
#include "panels/LevelMeter.h"

namespace
{
juce::Colour pixelAt (juce::Component& c, int x, int y)
{
    return c.createComponentSnapshot (c.getLocalBounds()).getPixelAt (x, y);
}
} // namespace

TEST (LevelMeter, HoldFallsHalfADecibelAnUpdateAndTurnsRedOnlyAboveMinusPointOne)
{
    LevelMeter meter;
    meter.setBounds (0, 0, 44, 200);
    meter.setLevels (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (meter.peakDb, -100.0f);
    EXPECT_EQ (meter.holdText(), "-inf");

    meter.setLevels (1.0f, 0.5f);   // a 0 dB peak
    EXPECT_EQ (meter.holdText(), "0.0");
    for (const char* expected : { "-0.5", "-1.0", "-1.5" })
    {
        meter.setLevels (0.0f, 0.0f);
        EXPECT_EQ (meter.holdText(), expected);
    }
    // A peak above the falling hold takes it over.
    meter.setLevels (juce::Decibels::decibelsToGain (-1.2f), 0.0f);
    EXPECT_NEAR (meter.holdDb, -1.2f, 0.001f);

    // The hold line of an upright 44 x 200 meter: the column is 174 px, its top at y = 4.
    struct Case { float holdDb; juce::uint32 colour; };
    const Case cases[] = { { -0.1f, 0xffffff00 }, { -0.09f, 0xffff0000 }, { 0.0f, 0xffff0000 }, { -0.5f, 0xffffff00 } };
    for (const auto& c : cases)
    {
        meter.holdDb = c.holdDb;
        meter.levelDb = -100.0f;
        // The 2 px line starts part way into a pixel row; the row after is wholly inside it.
        const int lineY = (int) std::floor (4.0f + 174.0f * (-c.holdDb / 60.0f)) + 1;
        EXPECT_EQ (pixelAt (meter, 22, lineY).getARGB(), c.colour) << c.holdDb;
    }

    // The bar rises from the bottom of the column in green to the level.
    meter.levelDb = -30.0f;
    meter.holdDb = -30.0f;
    const auto image = meter.createComponentSnapshot (meter.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (22, 170).getARGB(), 0xff3fbf6a);
    EXPECT_EQ (image.getPixelAt (22, 60).getARGB(), 0xff101215);
}

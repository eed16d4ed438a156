// The level meter's falling hold and its colours, painted off screen and read back by pixels.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <juce_audio_basics/juce_audio_basics.h>
#include "panels/LevelMeter.h"
#include "tests/support/RepaintRecorder.h"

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

// The text is written without the framework's number formatting, which builds a stream
// each time: it must round as that formatting does, ties and signs included.
TEST (LevelMeter, HoldTextReadsAsTheFrameworkWritesOneDecimal)
{
    LevelMeter meter;
    for (const float db : { -59.99f, -59.95f, -33.25f, -12.35f, -3.25f, -0.75f, -0.05f, -0.04f, -0.0f, 0.0f,
                            0.05f, 0.15f, 0.25f, 6.02f, 99.95f, 770.6f })
    {
        meter.holdDb = db;
        EXPECT_EQ (meter.holdText(), juce::String (db, 1)) << db;
    }
    meter.holdDb = std::numeric_limits<float>::infinity();
    EXPECT_EQ (meter.holdText(), juce::String (meter.holdDb, 1));
    meter.holdDb = -60.0f;
    EXPECT_EQ (meter.holdText(), "-inf");
}

// Shown, a meter asks to repaint only what moved: every pixel outside the areas it asked
// for reads the same before and after, upright and lying down, and a small step of the
// level asks for a few rows, not the meter.
TEST (LevelMeter, ShownItRepaintsOnlyThePartsThatMoved)
{
    for (const bool horizontal : { false, true })
    {
        LevelMeter meter;
        meter.horizontal = horizontal;
        RecordedWindow shown (meter, { 100, 100, 300, 260 }, { 10, 10, horizontal ? 200 : 44, horizontal ? 12 : 230 });
        ASSERT_TRUE (meter.isShowing());
        auto* recorder = shown.recorder;

        // Peaks and levels as gains: rises, falls, a red hold, a step of a tenth of a dB, silence.
        struct Step { float peak, level; };
        const Step steps[] = { { 0.5f, 0.3f }, { 0.2f, 0.1f }, { 1.0f, 0.7f }, { 0.6f, 0.69f }, { 0.0f, 0.68f },
                               { 0.0f, 0.0f }, { 0.9f, 0.001f }, { 0.0f, 0.0f } };
        auto before = meter.createComponentSnapshot (meter.getLocalBounds());
        for (const auto& step : steps)
        {
            recorder->areas.clear();
            meter.setLevels (step.peak, step.level);
            recorder->areas.offsetAll (-meter.getX(), -meter.getY());
            const auto after = meter.createComponentSnapshot (meter.getLocalBounds());
            int differentOutside = 0;
            for (int y = 0; y < after.getHeight(); ++y)
                for (int x = 0; x < after.getWidth(); ++x)
                    if (! recorder->areas.containsPoint ({ x, y }) && after.getPixelAt (x, y) != before.getPixelAt (x, y))
                        ++differentOutside;
            EXPECT_EQ (differentOutside, 0) << horizontal << " " << step.peak << " " << step.level;
            before = after;
        }

        // The level moves a little and the peak holds the hold: only the rows around the bar's end.
        for (int i = 0; i < 3; ++i)
            meter.setLevels (0.8f, 0.5f);
        (void) meter.createComponentSnapshot (meter.getLocalBounds());
        recorder->areas.clear();
        meter.setLevels (0.8f, 0.48f);
        const auto asked = recorder->areas.getBounds();
        EXPECT_LE (horizontal ? asked.getWidth() : asked.getHeight(), 8) << horizontal;
        EXPECT_FALSE (asked.isEmpty()) << horizontal;
    }
}

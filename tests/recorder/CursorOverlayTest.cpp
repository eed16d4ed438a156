#include <gtest/gtest.h>
#include "recorder/CursorOverlay.h"

namespace
{
juce::Image paintOverlay (CursorOverlay& overlay)
{
    juce::Image image (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff336699));
    overlay.paintEntireComponent (g, false);
    return image;
}

bool isBackground (juce::Colour c) { return c == juce::Colour (0xff336699); }
} // namespace

TEST (CursorOverlay, DrawsThePointerTheRingAndACaptionBoxOnlyWithACaption)
{
    CursorOverlay overlay;
    overlay.setBounds (0, 0, 600, 400);
    overlay.cursor = { 100.0f, 100.0f };
    bool clicksSelf = true, clicksChildren = true;
    overlay.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf || clicksChildren);

    auto image = paintOverlay (overlay);
    // The pointer: white inside, with a dark outline; nothing else is drawn.
    EXPECT_EQ (image.getPixelAt (104, 110), juce::Colours::white);
    EXPECT_TRUE (isBackground (image.getPixelAt (300, 250)));     // where the caption box would be
    EXPECT_TRUE (isBackground (image.getPixelAt (90, 90)));       // where the ring would be

    overlay.pressed = true;
    overlay.setCaption ("Ctrl + Z");
    image = paintOverlay (overlay);
    EXPECT_FALSE (isBackground (image.getPixelAt (90, 100)));      // the ring, left of the pointer
    // The caption box: 220 by 40, centred, its top 170 pixels above the bottom.
    EXPECT_FALSE (isBackground (image.getPixelAt (195, 235)));
    EXPECT_TRUE (isBackground (image.getPixelAt (185, 235)));
    EXPECT_TRUE (isBackground (image.getPixelAt (300, 228)));
    EXPECT_LT (image.getPixelAt (195, 235).getBrightness(), 0.2f);
    bool whiteText = false;
    for (int x = 190; x < 410; ++x)
        whiteText = whiteText || image.getPixelAt (x, 250).getBrightness() > 0.9f;
    EXPECT_TRUE (whiteText);
}

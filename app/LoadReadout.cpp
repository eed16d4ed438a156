/*
 * Turns the peak load into the header's text and colour.
 */
#include "app/LoadReadout.h"

int loadPercent (float loadPeak)
{
    return juce::roundToInt (loadPeak * 100.0f);
}

LoadReadout loadReadout (float loadPeak)
{
    // Colour is chosen after rounding, so 0.996 shows 100% and is already red.
    const int percent = loadPercent (loadPeak);
    const auto colour = percent >= 100 ? juce::Colour (0xffff6b5a)
                        : percent >= 70 ? juce::Colour (0xffe8c050)
                                        : juce::Colour (0xff808080);
    return { "Sound " + juce::String (percent) + "%", colour };
}

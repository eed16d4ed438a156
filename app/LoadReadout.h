#pragma once
#include <juce_graphics/juce_graphics.h>

// The header's sound load readout: "Sound " and the peak load in percent of real time
// (rounded, a half to the even neighbour), grey below 70, amber from 70 and red from 100.
struct LoadReadout
{
    juce::String text;
    juce::Colour colour;
};

// The rounded percent the readout shows; the text and colour follow from it alone.
int loadPercent (float loadPeak);
LoadReadout loadReadout (float loadPeak);

/*
 * Repeats a fixed set of 16 colours over all track numbers; adding 16 after the first remainder
 * keeps negatives in range.
 */
#include "editors/TrackColours.h"

const std::array<juce::uint32, 16> trackColours {
    0xff59c3ff, 0xffe8833a, 0xff7dd87a, 0xffd86ad4, 0xffe8d24a, 0xff6a8cff, 0xffff6b6b, 0xff4fd6c4,
    0xffb4875a, 0xffa0e86a, 0xffff9ec2, 0xff9b6ee8, 0xff5ab4b4, 0xffd8a04f, 0xff8fa3b8, 0xffe05a8a
};

juce::Colour trackColour (int track)
{
    return juce::Colour (trackColours[(size_t) (((track % 16) + 16) % 16)]);
}

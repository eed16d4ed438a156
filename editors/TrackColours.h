#pragma once
#include <juce_graphics/juce_graphics.h>
#include <array>

// The 16 track colours shared by every view that shows tracks.
extern const std::array<juce::uint32, 16> trackColours;

// Entry i mod 16, taken non-negative (-1 gives the last entry).
juce::Colour trackColour (int track);

#pragma once
#include <juce_graphics/juce_graphics.h>
#include <array>

// The header's "Size" choices, in percent; each is also its item id in the box.
constexpr std::array<int, 8> uiScaleChoices { 75, 90, 100, 110, 125, 150, 175, 200 };

// Whether the window still fits a screen whose user area, at a global scale of 1, is
// `areaAtScaleOne`, once everything is drawn at `percent`: the area must leave at least
// 960 x 710 logical pixels.
bool uiScaleFits (int percent, juce::Rectangle<int> areaAtScaleOne) noexcept;

// The window's bounds after a change of scale, in the display's user area given in
// logical pixels at the new scale: at most 1400 x 900, 20 and 30 pixels short of the
// area, centred in it.
juce::Rectangle<int> uiScaleWindowBounds (juce::Rectangle<int> userArea) noexcept;

// The percentage a stored "uiScale" applies: rounded and kept within 50 to 300.
int uiScalePercentFor (double stored) noexcept;

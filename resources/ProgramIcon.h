#pragma once
#include <juce_graphics/juce_graphics.h>

// The program's icon (a wave above a keyboard), drawn from its built-in SVG at any
// size: the window's icon and the desktop's icon files come from it.
juce::Image programIcon (int size);

// The icon's SVG text, as installed for desktops that take scalable icons.
juce::String programIconSvg();

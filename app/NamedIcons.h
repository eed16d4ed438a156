#pragma once
#include <juce_graphics/juce_graphics.h>

// The outline of one of the program's 25 button icons ("sine", "triangle", "saw",
// "square", "smooth", "library", "play", "spline", "normalise", "save", "load", "undo",
// "redo", "up", "down", "prev", "next", "remove", "add", "voice", "fx", "master",
// "tuning", "capture", "sequencer"), or of an alert's icon ("warning", "info",
// "question"), fitted to the area, meant to be stroked, never filled. A name not in
// those lists gives an empty path.
juce::Path drawNamedIcon (const juce::String& name, juce::Rectangle<float> area);

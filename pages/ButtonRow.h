#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

// Rows of buttons (and labels) in groups that shrink to their icons when the row is too
// narrow for their texts. Texts are measured in the row font (13.5 px), never assumed.
// A control whose property "plain" is true shows its text without its icon and counts
// as a control without one.
using ButtonRowGroups = std::vector<std::vector<juce::Component*>>;

// The width one control wants: 30 px for an icon control drawn compact; otherwise its
// text's width (a label with no text yet is measured as "Frame 32 of 32", so the row
// keeps its width when the label gets its text) plus room for the icon or the margins.
int buttonRowItemWidth (juce::Component& control, bool compact);

// The width a row of these groups wants.
int buttonRowWidth (const ButtonRowGroups& groups);

// The width the row takes as laid out, with its icon controls drawn compact or not.
int buttonRowWidth (const ButtonRowGroups& groups, bool compact);

// Lays the groups out from the rectangle's left edge at its full height, switching the
// icon controls to compact when the rectangle is narrower than the row wants; takes the
// used width off the rectangle and returns it.
int layoutButtonRow (juce::Rectangle<int>& area, const ButtonRowGroups& groups);

// The same for a row whose texts say more than its icons (the page tabs): where the icons
// and texts do not fit, the controls drop their icons ("plain") and keep their texts, and
// only where not even the texts fit do they shrink to their icons.
int layoutButtonRowKeepingTexts (juce::Rectangle<int>& area, const ButtonRowGroups& groups);

#pragma once
#include <juce_graphics/juce_graphics.h>

// The rectangles of the main window that belong to pages and panels, as the last layout
// placed them (in the main component's logical pixels).
struct MainLayout
{
    juce::Rectangle<int> pageArea;        // everything under the tabs (the Sequencer page's)
    juce::Rectangle<int> upperArea;       // above the effects header: wave tools, editor, scopes
    juce::Rectangle<int> knobArea;        // the rows of knob groups
    juce::Rectangle<int> effectsHeader;   // the effects pages' header row
    juce::Rectangle<int> waveEditor;      // the wave editor's place
    juce::Rectangle<int> drumKitEditor;   // the wave editor's column down to its bottom
    juce::Rectangle<int> effectPanels;    // the Spool and effect-order panels
    juce::Rectangle<int> lowerPages;      // the Tuning and Capture pages: 216 px at the bottom
    juce::Rectangle<int> libraryPanel;
    juce::Rectangle<int> soundsPanel;
};

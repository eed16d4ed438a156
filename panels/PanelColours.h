#pragma once
#include <juce_graphics/juce_graphics.h>

// The colours the effect side panels share: the window's background, outlines, the
// backings of groups and rows, the accent of knob fills, ticks and play heads, and texts.
namespace PanelColours
{
inline const juce::Colour background { 0xff1c1f25 };
inline const juce::Colour outline { 0xff3a404a };
inline const juce::Colour backing { 0xff23272e };
inline const juce::Colour accent { 0xff59c3ff };
inline const juce::Colour text { 0xffe6e9ee };
inline const juce::Colour dimText { 0xff6b7280 };
inline const juce::Colour greyText { 0xff8c94a3 };

// The rounded background with its 1-pixel outline that every side panel draws first.
inline void paintPanelBackground (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.setColour (background);
    g.fillRoundedRectangle (bounds.toFloat(), 6.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (bounds.getWidth() - 1, 0),
                            (float) juce::jmax (bounds.getHeight() - 1, 0), 6.0f, 1.0f);
}
} // namespace PanelColours

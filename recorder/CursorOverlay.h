#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The demo's fake mouse pointer, its click ring and a caption box, drawn over the whole
// window that the recorder films. It never takes mouse clicks, so the controls under it
// work as usual.
class CursorOverlay : public juce::Component
{
public:
    CursorOverlay();
    ~CursorOverlay() override;

    void paint (juce::Graphics& g) override;

    // Sets the caption (empty: no box) and repaints.
    void setCaption (const juce::String& text);

    juce::Point<float> cursor { 40.0f, 40.0f };   // the pointer's tip
    bool pressed = false;                         // draws the click ring
    juce::String caption;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CursorOverlay)
};

// (3 - 2t) t², t clamped to 0..1: starts and ends at rest.
double smoothStep (double t) noexcept;

// The point a fraction t of the way from a to b.
juce::Point<float> pointBetween (juce::Point<float> a, juce::Point<float> b, float t) noexcept;

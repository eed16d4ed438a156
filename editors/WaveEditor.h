#pragma once
#include "model/WaveSet.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

// One single-cycle waveform of the edited layer's wavetable, redrawn by hand: freehand by
// dragging across it, or as a smooth periodic curve through control points that can be
// added, moved and removed. Every change goes at once to the owner, which stores the frame
// into the layer so that it sounds while it is drawn.
class WaveEditor : public juce::Component
{
public:
    // A control point: its place in the cycle (0 to 0.999) and its value (-1 to 1).
    struct ControlPoint
    {
        float x = 0.0f;
        float value = 0.0f;
    };

    WaveEditor();
    ~WaveEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Called with the frame after every change.
    std::function<void (const WaveFrame&)> onFrameChanged;
    // Called before a change begins (the owner keeps an undo step).
    std::function<void()> onBeforeEdit;
    juce::String caption { "Draw a waveform" };

    // Shows other samples: clears the points (seeding new ones in point mode). Does not
    // report a change.
    void setFrame (const WaveFrame& samples);
    const WaveFrame& getFrame() const noexcept { return frame; }

    // Switches between freehand drawing and control points; switching points on with none
    // seeds them from the frame, which itself stays as it is until a point is touched.
    void setPointMode (bool on);
    bool isPointMode() const noexcept { return pointMode; }

    // Eight points at every eighth of the cycle, with the frame's values there.
    void seedPointsFromFrame();
    const std::vector<ControlPoint>& getPoints() const noexcept { return points; }
    int getSelectedPoint() const noexcept { return selectedPoint; }

    // The control point within 12 pixels of a pixel, the nearest one; -1 when none is.
    int pointAt (juce::Point<float> pixel) const;
    // Removes the point under a pixel unless only two remain; true when one went.
    bool removePointAt (juce::Point<float> pixel);

    // The drawing's geometry: a value's pixel row, a pixel row's value, a pixel column's
    // sample and cycle position.
    float yOfValue (float value) const noexcept;
    float valueOfY (float y) const noexcept;
    int indexOfX (float x) const noexcept;
    float positionOfX (float x) const noexcept;

private:
    void beginStroke (juce::Point<float> pixel);
    void continueStroke (juce::Point<float> pixel);
    void moveSelectedPointTo (juce::Point<float> pixel);
    void rebuildFromPoints();
    void changed();
    float margin() const noexcept { return 0.08f * (float) getHeight(); }

    WaveFrame frame {};
    int lastIndex = 0;
    float lastValue = 0.0f;
    bool pointMode = false;
    std::vector<ControlPoint> points;
    int selectedPoint = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveEditor)
};

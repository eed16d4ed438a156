#include "editors/WaveEditor.h"
#include "model/WaveShapes.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
struct WaveRig
{
    WaveEditor editor;
    int changes = 0, beforeEdits = 0;
    WaveFrame reported {};

    WaveRig()
    {
        editor.setSize (512, 200);
        editor.onFrameChanged = [this] (const WaveFrame& f) { ++changes; reported = f; };
        editor.onBeforeEdit = [this] { ++beforeEdits; };
    }

    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &editor, &editor, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(),
                                 1, false);
    }
    void press (juce::Point<float> p, juce::ModifierKeys m = juce::ModifierKeys::leftButtonModifier) { editor.mouseDown (event (p, m)); }
    void drag (juce::Point<float> p) { editor.mouseDrag (event (p)); }
    void release (juce::Point<float> p) { editor.mouseUp (event (p)); }

    juce::Point<float> pixelOf (float x, float value) { return { x * (float) editor.getWidth(), editor.yOfValue (value) }; }
};
} // namespace

// One quick drag from the left edge to the right edge rewrites every sample between them on
// the straight line through the two ends: no gaps, no old samples left.
TEST (WaveEditor, FastFreehandDragDrawsAStraightLineWithoutGaps)
{
    WaveRig rig;
    rig.press (rig.pixelOf (0.0f, -0.5f));
    rig.drag (rig.pixelOf (1.0f, 0.5f));
    const auto& f = rig.editor.getFrame();
    for (int i = 0; i < waveFrameSize; ++i)
        ASSERT_NEAR (f[(size_t) i], -0.5f + (float) i / 2047.0f, 1.0e-3f) << "sample " << i;
    EXPECT_EQ (rig.beforeEdits, 1);
    EXPECT_EQ (rig.changes, 2);
    EXPECT_EQ (rig.reported, f);
}

// Values beyond the margins are held at full scale, and the right edge is the last sample.
TEST (WaveEditor, DrawingBeyondTheEdgesClampsValueAndSample)
{
    WaveRig rig;
    rig.press ({ 512.0f, -40.0f });
    EXPECT_EQ (rig.editor.getFrame()[2047], 1.0f);
    rig.drag ({ 600.0f, 400.0f });
    EXPECT_EQ (rig.editor.getFrame()[2047], -1.0f);
    EXPECT_EQ (rig.editor.indexOfX (-5.0f), 0);
}

// The eight points seeded from a sine rebuild a curve through their values that is flat at
// the peak and the trough and joins the end of the cycle smoothly to its start.
TEST (WaveEditor, SeededSinePointsRebuildAPeriodicMonotoneCurve)
{
    WaveRig rig;
    rig.editor.setPointMode (true);
    ASSERT_EQ (rig.editor.getPoints().size(), 8u);
    // Touching a point without moving it rebuilds the frame from the points.
    const auto& p0 = rig.editor.getPoints()[2];
    rig.press (rig.pixelOf (p0.x, p0.value));
    rig.release ({});
    const auto& f = rig.editor.getFrame();
    const auto sine = makeSineFrame();
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR (f[(size_t) (k * 256)], sine[(size_t) (k * 256)], 2.0e-2f) << "point " << k;
    EXPECT_NEAR (f[512], f[511], 1.0e-4f);   // flat at the peak
    EXPECT_NEAR (f[512], f[513], 1.0e-4f);
    EXPECT_NEAR (f[1536], f[1535], 1.0e-4f); // and at the trough
    // No overshoot between the peak's neighbours.
    for (float v : f)
        EXPECT_LE (std::abs (v), 1.0f);
    // Continuous across the wrap: the last step is no larger than its neighbours.
    const float wrapStep = std::abs (f[0] - f[2047]);
    EXPECT_LT (wrapStep, 2.0f * std::abs (f[2047] - f[2046]) + 1.0e-4f);
    EXPECT_EQ (rig.editor.getSelectedPoint(), -1);
}

// Points: a click away from all adds one and selects it until the release; a point dragged
// into its neighbour stops 0.004 short of it; two points always remain.
TEST (WaveEditor, PointsAreAddedFencedInAndNeverFewerThanTwo)
{
    WaveRig rig;
    rig.editor.setPointMode (true);
    rig.press (rig.pixelOf (0.06f, 0.5f));
    EXPECT_EQ (rig.editor.getPoints().size(), 9u);
    EXPECT_EQ (rig.editor.getSelectedPoint(), 1);   // sorted in after the point at 0
    rig.drag (rig.pixelOf (0.3f, 0.5f));            // into the point at 0.125
    EXPECT_NEAR (rig.editor.getPoints()[1].x, 0.125f - 0.004f, 1.0e-6f);
    rig.release ({});
    EXPECT_EQ (rig.editor.getSelectedPoint(), -1);

    const auto rightClick = juce::ModifierKeys::rightButtonModifier;
    while (rig.editor.getPoints().size() > 2)
    {
        const auto p = rig.editor.getPoints().back();
        rig.press (rig.pixelOf (p.x, p.value), rightClick);
    }
    const auto last = rig.editor.getPoints().front();
    EXPECT_FALSE (rig.editor.removePointAt (rig.pixelOf (last.x, last.value)));
    rig.press (rig.pixelOf (last.x, last.value), rightClick);
    EXPECT_EQ (rig.editor.getPoints().size(), 2u);
}

// The frame shown from outside replaces the drawing without reporting a change.
TEST (WaveEditor, SetFrameShowsSamplesWithoutReportingAChange)
{
    WaveRig rig;
    rig.editor.setFrame (makeSquareFrame());
    EXPECT_EQ (rig.editor.getFrame(), makeSquareFrame());
    EXPECT_EQ (rig.changes, 0);
    EXPECT_TRUE (rig.editor.getPoints().empty());
}

// Painted: the wave in the highlight colour over the dark view, control points in yellow.
TEST (WaveEditor, PaintsTheWaveAndItsPoints)
{
    WaveRig rig;
    rig.editor.setFrame (makeSquareFrame());
    auto image = rig.editor.createComponentSnapshot (rig.editor.getLocalBounds(), true, 1.0f);
    const int yHigh = (int) std::round (rig.editor.yOfValue (1.0f));
    EXPECT_EQ (image.getPixelAt (100, yHigh).getRed(), 0x59);
    EXPECT_EQ (image.getPixelAt (100, 100 + 30).withAlpha ((juce::uint8) 255), juce::Colour (0xff15181d));

    rig.editor.setPointMode (true);
    image = rig.editor.createComponentSnapshot (rig.editor.getLocalBounds(), true, 1.0f);
    const auto p = rig.editor.getPoints()[5]; // clear of the caption
    EXPECT_EQ (image.getPixelAt ((int) (p.x * 512.0f), (int) rig.editor.yOfValue (p.value)), juce::Colour (0xffffc857));
}

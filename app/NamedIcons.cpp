/*
 * Builds each icon as one path of open and closed sub-paths, laid out in fractions of the area so
 * that the same numbers serve at every size. drawNamedIcon picks the shape by name and draws it
 * through an IconPen, which turns fractions into coordinates and appends to the path it refers to.
 * The pen's curves go on from the path's current point, so a sub-path has to be started before
 * them, while its chains, rectangles and ellipses start their own.
 */
#include "app/NamedIcons.h"
#include <cmath>
#include <initializer_list>
#include <utility>

namespace
{
// Points and sizes are fractions of the icon's area, y downwards.
struct IconPen
{
    juce::Path& path;
    juce::Rectangle<float> area;
    // Flips x about the middle of the area, so one drawing serves for a left and a right version.
    bool mirrored = false;

    juce::Point<float> at (float fx, float fy) const
    {
        const float x = mirrored ? 1.0f - fx : fx;
        return { area.getX() + x * area.getWidth(), area.getY() + fy * area.getHeight() };
    }

    // A new sub-path through the points, joined by straight lines.
    void chain (std::initializer_list<std::pair<float, float>> points)
    {
        bool first = true;
        for (const auto& [fx, fy] : points)
        {
            if (first)
                path.startNewSubPath (at (fx, fy));
            else
                path.lineTo (at (fx, fy));
            first = false;
        }
    }

    // The fractions name the top left corner only while the pen is not mirrored: the corner is
    // flipped by at, but the width still runs to the right.
    void rect (float fx, float fy, float fw, float fh)
    {
        const auto p = at (fx, fy);
        path.addRectangle (p.x, p.y, fw * area.getWidth(), fh * area.getHeight());
    }

    // Both control points and the end are fractions too; the start is wherever the path stands.
    void cubic (float c1x, float c1y, float c2x, float c2y, float ex, float ey)
    {
        path.cubicTo (at (c1x, c1y), at (c2x, c2y), at (ex, ey));
    }

    void quadratic (float cx, float cy, float ex, float ey)
    {
        path.quadraticTo (at (cx, cy), at (ex, ey));
    }

    // Takes the centre with the full width and height, not the radii.
    void ellipseAround (float cx, float cy, float fw, float fh)
    {
        const auto c = at (cx, cy);
        const float w = fw * area.getWidth(), h = fh * area.getHeight();
        path.addEllipse (c.x - w / 2.0f, c.y - h / 2.0f, w, h);
    }

    // The rounded square of "add" and "remove".
    void roundedFrame()
    {
        // The inset and the corner radius both come from the width, so the margin is equal on all
        // sides even when the area is not square. An area of 20 by 20 gives a margin of 1, a frame
        // of 18 by 18 and corners of 3. The height is held at 0 for an area flatter than a tenth
        // of its width.
        const float w = area.getWidth();
        const float inset = 0.05f * w;
        path.addRoundedRectangle (area.getX() + inset, area.getY() + inset, juce::jmax (0.0f, area.getWidth() - 0.1f * w),
                                  juce::jmax (0.0f, area.getHeight() - 0.1f * w), 0.15f * w);
    }
};

void undoArrow (IconPen& pen)
{
    pen.path.startNewSubPath (pen.at (0.15f, 0.4f));
    pen.cubic (0.35f, 0.05f, 0.95f, 0.1f, 0.9f, 0.6f);
    pen.cubic (0.87f, 0.85f, 0.6f, 0.95f, 0.4f, 0.9f);
    // The arrow head is a sub-path of its own, with its tip at the start of the curve rather than
    // at its end.
    pen.chain ({ { 0.1f, 0.05f }, { 0.15f, 0.42f }, { 0.5f, 0.35f } });
}

// The part that "save" and "load" share: a tray open at the top and a vertical shaft. The caller
// adds the head at one end of the shaft, which sets the arrow's direction.
void trayAndShaft (IconPen& pen)
{
    pen.chain ({ { 0.05f, 0.6f }, { 0.05f, 0.95f }, { 0.95f, 0.95f }, { 0.95f, 0.6f } });
    pen.chain ({ { 0.5f, 0.05f }, { 0.5f, 0.7f } });
}
} // namespace

juce::Path drawNamedIcon (const juce::String& name, juce::Rectangle<float> area)
{
    juce::Path path;
    path.setUsingNonZeroWinding (true);
    // The pen writes straight into path, so nothing has to be copied back before the return.
    IconPen pen { path, area };

    if (name == "sine")
    {
        // 25 points make 24 straight pieces over one full period. The sine is subtracted because y
        // runs downwards: i = 6 gives y = 0.08, the crest, and i = 18 gives 0.92, the trough.
        for (int i = 0; i <= 24; ++i)
        {
            const auto p = pen.at ((float) i / 24.0f,
                                   0.5f - 0.42f * std::sin (juce::MathConstants<float>::twoPi * (float) i / 24.0f));
            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
    }
    else if (name == "triangle")
        pen.chain ({ { 0.0f, 0.5f }, { 0.25f, 0.08f }, { 0.75f, 0.92f }, { 1.0f, 0.5f } });
    else if (name == "saw")
        pen.chain ({ { 0.0f, 0.9f }, { 0.5f, 0.1f }, { 0.5f, 0.9f }, { 1.0f, 0.1f } });
    else if (name == "square")
        pen.chain ({ { 0.0f, 0.85f }, { 0.0f, 0.15f }, { 0.5f, 0.15f }, { 0.5f, 0.85f }, { 1.0f, 0.85f }, { 1.0f, 0.15f } });
    else if (name == "smooth")
    {
        // A pointed peak beside a rounded one of nearly the same height: the curve's control
        // points lie at 0.05, but its top only reaches about 0.225.
        pen.chain ({ { 0.0f, 0.75f }, { 0.2f, 0.25f }, { 0.4f, 0.75f } });
        path.startNewSubPath (pen.at (0.5f, 0.75f));
        pen.cubic (0.62f, 0.05f, 0.88f, 0.05f, 1.0f, 0.75f);
    }
    else if (name == "library")
    {
        // Both upright shapes end at 0.9 (0.15 + 0.75 and 0.05 + 0.85), just above the line at
        // 0.97. The leaning one is a chain that returns to its first point.
        pen.rect (0.05f, 0.15f, 0.2f, 0.75f);
        pen.rect (0.3f, 0.05f, 0.2f, 0.85f);
        pen.chain ({ { 0.58f, 0.22f }, { 0.75f, 0.17f }, { 0.95f, 0.85f }, { 0.78f, 0.9f }, { 0.58f, 0.22f } });
        pen.chain ({ { 0.0f, 0.97f }, { 1.0f, 0.97f } });
    }
    else if (name == "play")
        pen.chain ({ { 0.2f, 0.08f }, { 0.9f, 0.5f }, { 0.2f, 0.92f }, { 0.2f, 0.08f } });
    else if (name == "spline")
    {
        path.startNewSubPath (pen.at (0.0f, 0.8f));
        // The control points at -0.1 and 1.05 lie outside the area, but the curve itself stays
        // inside. The circles at its two ends do reach 0.09 of the width past the area's sides.
        pen.cubic (0.25f, -0.1f, 0.6f, 1.05f, 1.0f, 0.25f);
        pen.ellipseAround (0.0f, 0.8f, 0.18f, 0.18f);
        pen.ellipseAround (0.5f, 0.52f, 0.18f, 0.18f);
        pen.ellipseAround (1.0f, 0.25f, 0.18f, 0.18f);
    }
    else if (name == "normalise")
    {
        pen.chain ({ { 0.1f, 0.0f }, { 0.9f, 0.0f } });
        pen.chain ({ { 0.1f, 1.0f }, { 0.9f, 1.0f } });
        pen.chain ({ { 0.5f, 0.2f }, { 0.5f, 0.8f } });
        pen.chain ({ { 0.3f, 0.38f }, { 0.5f, 0.18f }, { 0.7f, 0.38f } });
        pen.chain ({ { 0.3f, 0.62f }, { 0.5f, 0.82f }, { 0.7f, 0.62f } });
    }
    else if (name == "save")
    {
        trayAndShaft (pen);
        pen.chain ({ { 0.25f, 0.45f }, { 0.5f, 0.7f }, { 0.75f, 0.45f } });
    }
    else if (name == "load")
    {
        trayAndShaft (pen);
        // The tip at 0.05 meets the shaft's upper end, so the arrow leaves the tray; the tip at
        // 0.7 in "save" meets the lower end.
        pen.chain ({ { 0.25f, 0.3f }, { 0.5f, 0.05f }, { 0.75f, 0.3f } });
    }
    else if (name == "undo" || name == "redo")
    {
        // This has to be set before the drawing, since at reads it for each point: the curve's
        // start at 0.15 moves to 0.85 for "redo".
        pen.mirrored = name == "redo";
        undoArrow (pen);
    }
    else if (name == "up")
        pen.chain ({ { 0.1f, 0.7f }, { 0.5f, 0.3f }, { 0.9f, 0.7f } });
    else if (name == "down")
        pen.chain ({ { 0.1f, 0.3f }, { 0.5f, 0.7f }, { 0.9f, 0.3f } });
    else if (name == "prev")
        pen.chain ({ { 0.65f, 0.1f }, { 0.3f, 0.5f }, { 0.65f, 0.9f } });
    else if (name == "next")
        pen.chain ({ { 0.35f, 0.1f }, { 0.7f, 0.5f }, { 0.35f, 0.9f } });
    else if (name == "remove" || name == "add")
    {
        pen.roundedFrame();
        // The horizontal bar serves both names; "add" crosses it with a vertical one of the same
        // span.
        pen.chain ({ { 0.28f, 0.5f }, { 0.72f, 0.5f } });
        if (name == "add")
            pen.chain ({ { 0.5f, 0.28f }, { 0.5f, 0.72f } });
    }
    else if (name == "voice")
        pen.chain ({ { 0.0f, 0.95f }, { 0.15f, 0.1f }, { 0.4f, 0.4f }, { 0.75f, 0.4f }, { 1.0f, 0.95f } });
    else if (name == "fx")
    {
        const float centres[3] = { 0.3f, 0.7f, 0.45f };
        for (int k = 0; k < 3; ++k)
        {
            // The lines stand at 0.15, 0.5 and 0.85. Each box is 0.22 by 0.16 and centred on its
            // line: the first spans 0.04 to 0.26 across and 0.22 to 0.38 down.
            const float x = 0.15f + 0.35f * (float) k;
            pen.chain ({ { x, 0.0f }, { x, 1.0f } });
            pen.rect (x - 0.11f, centres[k] - 0.08f, 0.22f, 0.16f);
        }
    }
    else if (name == "master")
    {
        for (int k = 0; k < 4; ++k)
        {
            // The height is 1 - top, so the four bars share a base at the bottom edge while they
            // grow: the first is 0.15 high and the last, with its top at 0.19, is 0.81.
            const float top = 0.85f - 0.22f * (float) k;
            pen.rect (0.05f + 0.24f * (float) k, top, 0.17f, 1.0f - top);
        }
    }
    else if (name == "tuning")
    {
        pen.chain ({ { 0.3f, 0.0f }, { 0.3f, 0.5f } });
        pen.chain ({ { 0.7f, 0.0f }, { 0.7f, 0.5f } });
        path.startNewSubPath (pen.at (0.3f, 0.5f));
        // The control point at 0.78 pulls the curve down to 0.64 at its middle, which is just
        // where the stem below begins.
        pen.quadratic (0.5f, 0.78f, 0.7f, 0.5f);
        pen.chain ({ { 0.5f, 0.64f }, { 0.5f, 1.0f } });
    }
    else if (name == "capture")
    {
        const auto corner = pen.at (0.32f, 0.0f);
        path.addRoundedRectangle (corner.x, corner.y, 0.36f * area.getWidth(), 0.62f * area.getHeight(), 0.18f * area.getWidth());
        path.startNewSubPath (pen.at (0.15f, 0.45f));
        pen.quadratic (0.15f, 0.82f, 0.5f, 0.82f);
        // Goes on from the end of the first half at (0.5, 0.82), where the stem starts as well.
        pen.quadratic (0.85f, 0.82f, 0.85f, 0.45f);
        pen.chain ({ { 0.5f, 0.82f }, { 0.5f, 1.0f } });
    }
    else if (name == "sequencer")
    {
        pen.rect (0.0f, 0.1f, 0.4f, 0.2f);
        pen.rect (0.3f, 0.45f, 0.3f, 0.2f);
        pen.rect (0.55f, 0.8f, 0.45f, 0.2f);
    }
    else if (name == "warning")
    {
        pen.chain ({ { 0.5f, 0.06f }, { 0.97f, 0.9f }, { 0.03f, 0.9f }, { 0.5f, 0.06f } });
        // The chain already ends at its first point, but only closing it makes the stroke join
        // there as a corner. It has to come before the next chain, since it closes the current
        // sub-path.
        path.closeSubPath();
        pen.chain ({ { 0.5f, 0.36f }, { 0.5f, 0.6f } });
        pen.ellipseAround (0.5f, 0.75f, 0.05f, 0.05f);
    }
    else if (name == "info" || name == "question")
    {
        pen.ellipseAround (0.5f, 0.5f, 1.0f, 1.0f);
        if (name == "info")
        {
            pen.ellipseAround (0.5f, 0.28f, 0.05f, 0.05f);
            pen.chain ({ { 0.5f, 0.44f }, { 0.5f, 0.76f } });
        }
        else
        {
            path.startNewSubPath (pen.at (0.36f, 0.38f));
            pen.cubic (0.36f, 0.2f, 0.64f, 0.2f, 0.64f, 0.37f);
            // Continues from the end of the first curve, bringing the hook back to the centre line
            // above the dot.
            pen.cubic (0.64f, 0.5f, 0.5f, 0.49f, 0.5f, 0.62f);
            pen.ellipseAround (0.5f, 0.76f, 0.05f, 0.05f);
        }
    }
    return path;
}

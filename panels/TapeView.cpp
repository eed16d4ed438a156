/*
 * Draws the running tape from geometry that resized() works out: evenly spaced points along a
 * rounded rectangle, which pointAt and normalAt look up by phase. The timer drives tick(), which
 * turns the rollers and asks for a repaint; paint() then copies a cached still picture and draws
 * the moving parts over it from the Spool's current values. The heads keep their place by their
 * distance from the record head while the tape's marks travel past. Until resized() has filled the
 * points, paint() shows only the background.
 */
#include "panels/TapeView.h"
#include "panels/PanelColours.h"
#include "engine/spool/Spool.h"
#include "engine/spool/SpoolParams.h"
#include <cmath>

namespace
{
// Must stay a power of two: pointAt wraps its index with a mask of numLoopPoints - 1.
constexpr int numLoopPoints = 1024;

// Rounds down rather than towards zero, so a negative phase wraps too: -0.25 gives 0.75.
float fraction (float x) noexcept { return x - std::floor (x); }
} // namespace

TapeView::TapeView()
{
    clockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    // An opaque component must cover every pixel, since nothing behind it is painted first; both
    // ways through paint() therefore start by filling the whole area.
    setOpaque (true);
}

TapeView::~TapeView() { stopTimer(); }

juce::Point<float> TapeView::pointAt (float phase) const
{
    if (loopPoints.empty())
        return {};
    // Phase 0.25 gives point 256. For a tiny negative phase fraction() can round up to exactly 1,
    // and the mask turns that index, 1024, into 0 instead of reading past the end.
    return loopPoints[(size_t) ((int) (fraction (phase) * (float) numLoopPoints) & (numLoopPoints - 1))];
}

juce::Point<float> TapeView::normalAt (float phase) const
{
    // The direction of travel, taken across about six points, then turned a quarter. The path runs
    // clockwise, so on the bottom edge it heads left, (-1, 0), and the normal is (0, 1), down and
    // outward.
    const auto d = pointAt (phase + 0.003f) - pointAt (phase - 0.003f);
    // The lower limit avoids dividing by zero when the view is so small that the points coincide;
    // the normal is then (0, 0).
    const float length = juce::jmax (std::hypot (d.x, d.y), 0.001f);
    return { d.y / length, -d.x / length };
}

// The gap wraps, so 0.97 is as close as 0.03.
bool TapeView::headsTooClose (float gap) noexcept { return gap < 0.06f || gap > 0.94f; }

std::pair<juce::String, juce::String> TapeView::statusLines (double mode, double sync, double division,
                                                             double sliceMs, double shownSeconds, double speed)
{
    if (mode < 0.5)
    {
        // The division is rounded before it is limited, so 7.2 becomes 7 and then 5, the last name
        // asked for. Without sync, 187.6 shows as "188 ms".
        const auto first = sync > 0.5 ? juce::String (spoolDivisionName (juce::jlimit (0, 5, (int) std::lround (division))))
                                      : juce::String ((int) std::lround (sliceMs)) + " ms";
        return { first, "slices from the last " + juce::String (shownSeconds, 1) + " s" };
    }
    return { juce::String (shownSeconds, 2) + " s", "of tape at " + juce::String (speed, 2) + "x" };
}

void TapeView::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // A 400 px wide view leaves 356 px for the loop and gives rollers of radius 12.46; the upper
    // limit of 14 is reached at 444 px.
    rollerSize = juce::jlimit (6.0f, 14.0f, 0.035f * juce::jmax (W - 44.0f, 0.0f));
    const float r = 1.8f * rollerSize;
    const float w = juce::jmax (W - 44.0f, 0.0f), h = juce::jmax (H - 52.0f, 0.0f);

    juce::Path loop;
    loop.addRoundedRectangle (22.0f, 26.0f, w, h, r);
    const float length = loop.getLength();

    // The loop starts (phase 0) at the point nearest the middle of the bottom edge.
    const juce::Point<float> bottomMiddle { 22.0f + w / 2.0f, 26.0f + h };
    // The path itself begins at the top left corner, so the start is searched for in 800 steps. On
    // a 1600 px loop that finds it to within about 1 px.
    float start = 0.0f, nearest = std::numeric_limits<float>::max();
    for (int i = 0; i < 800; ++i)
    {
        const float distance = (float) i * length / 800.0f;
        const float away = loop.getPointAlongPath (distance).getDistanceSquaredFrom (bottomMiddle);
        if (away < nearest)
        {
            nearest = away;
            start = distance;
        }
    }

    loopPoints.resize (numLoopPoints);
    // The remainder carries points past the path's end back to its beginning; a loop of zero
    // length is kept out because its remainder would be NaN.
    for (int j = 0; j < numLoopPoints; ++j)
        loopPoints[(size_t) j] = loop.getPointAlongPath (length > 0.0f ? std::fmod ((float) j * length / numLoopPoints + start, length) : 0.0f);

    // The tape 5 px wide along the loop: the ring between the loop's rounded rectangle
    // grown and shrunk by half that, which fills far faster than a stroked polyline.
    tapeStroke.clear();
    tapeStroke.addRoundedRectangle (22.0f - 2.5f, 26.0f - 2.5f, w + 5.0f, h + 5.0f, r + 2.5f);
    // At 5 px or less across, the inner rectangle would have no size or a negative one, so the
    // band is left solid.
    if (w > 5.0f && h > 5.0f)
        tapeStroke.addRoundedRectangle (22.0f + 2.5f, 26.0f + 2.5f, w - 5.0f, h - 5.0f, juce::jmax (0.0f, r - 2.5f));
    // Even-odd filling makes the inner rectangle a hole. Both run the same way round, so non-zero
    // winding would fill the middle too.
    tapeStroke.setUsingNonZeroWinding (false);
    // Makes paint() build a new still picture; its state and scale tests alone would miss a change
    // of size.
    still = {};

    // The centres of the corner bends, unless the view is very small. The order is clockwise from
    // the top left, and drawMark needs 0 and 2 to be opposite corners to find the middle.
    rollerCentres[0] = { 22.0f + r, 26.0f + r };
    rollerCentres[1] = { 22.0f + w - r, 26.0f + r };
    rollerCentres[2] = { 22.0f + w - r, 26.0f + h - r };
    rollerCentres[3] = { 22.0f + r, 26.0f + h - r };
}

void TapeView::drawMark (juce::Graphics& g, juce::Colour colour, juce::Point<float> centre, juce::Point<float> normal,
                         float reach, float thickness)
{
    const float half = thickness * 0.5f;
    if (std::abs (normal.x) < 1.0e-4f || std::abs (normal.y) < 1.0e-4f)
    {
        g.setColour (colour);
        if (std::abs (normal.x) < 1.0e-4f)
            g.fillRect (juce::Rectangle<float> (centre.x - half, centre.y - reach, thickness, 2.0f * reach));
        else
            g.fillRect (juce::Rectangle<float> (centre.x - reach, centre.y - half, 2.0f * reach, thickness));
        return;
    }
    const auto middle = (rollerCentres[0] + rollerCentres[2]) * 0.5f;
    // Numbers the corners by rows: 0 top left, 1 top right, 2 bottom left, 3 bottom right. This is
    // not the order of rollerCentres.
    const int corner = (centre.x < middle.x ? 0 : 1) + (centre.y < middle.y ? 0 : 2);
    // Only the opacity is kept, to the nearest step: 0.62 goes into step 12 and is filled at 0.60.
    const int step = juce::jlimit (0, opacitySteps - 1, (int) std::lround (colour.getFloatAlpha() / opacityStep));
    auto& path = cornerMarks[corner][step];
    const auto along = normal * reach;
    const juce::Point<float> side (-normal.y * half, normal.x * half);
    path.startNewSubPath (centre - along - side);
    path.lineTo (centre + along - side);
    path.lineTo (centre + along + side);
    path.lineTo (centre - along + side);
    path.closeSubPath();
}

// Call this after each loop of marks and before marks of another colour, because the gathered
// paths don't remember theirs. Emptying them keeps one loop's marks out of the next.
void TapeView::fillCornerMarks (juce::Graphics& g, juce::Colour colour)
{
    for (auto& corner : cornerMarks)
        for (int step = 0; step < opacitySteps; ++step)
            if (! corner[step].isEmpty())
            {
                g.setColour (colour.withAlpha ((float) step * opacityStep));
                g.fillPath (corner[step]);
                corner[step].clear();
            }
}

void TapeView::paintStill (juce::Graphics& g, bool running)
{
    // The picture is created uncleared, so its corners would hold stray pixels without this fill.
    g.fillAll (cornerColour);
    g.setColour (PanelColours::backing);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (PanelColours::outline);
    for (const auto& c : rollerCentres)
        g.fillEllipse (c.x - rollerSize, c.y - rollerSize, 2.0f * rollerSize, 2.0f * rollerSize);
    g.setColour (running ? juce::Colour (0xff4a3423) : juce::Colour (0x804a3423));
    g.fillPath (tapeStroke);
}

void TapeView::visibilityChanged()
{
    // Shown on screen, not only flagged visible: a hidden panel's view costs no ticks.
    if (isShowing())
        startTimer (33);
    else
        stopTimer();
}

void TapeView::tick()
{
    const double now = clockMs();
    // The first step has no earlier time and turns nothing. After the timer has been stopped for 5
    // s, only 0.1 s counts, so the rollers don't leap.
    const double dt = lastTickMs == 0.0 ? 0.0 : juce::jmin ((now - lastTickMs) * 0.001, 0.1);
    lastTickMs = now;
    // Two radians a second at speed 1, about 0.066 per 33 ms step.
    if (getParam && getParam ("spool_on") > 0.5)
        spinAngle += (float) (2.0 * dt * getParam ("spool_speed"));
    repaint();
}

void TapeView::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    if (loopPoints.empty())
    {
        g.fillAll (cornerColour);
        g.setColour (PanelColours::backing);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
        return;
    }

    Spool* spool = getSpool ? getSpool() : nullptr;
    const bool on = getParam && getParam ("spool_on") > 0.5;
    const bool running = on && spool != nullptr && spool->hasTape();

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int stateNow = running ? 1 : 0;
    if (stateNow != stillState || scale != stillScale || ! still.isValid())
    {
        // Sized in physical pixels so that it stays sharp: 300 wide at scale 2 makes 600 pixels.
        still = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt ((float) getWidth() * scale)),
                             juce::jmax (1, juce::roundToInt ((float) getHeight() * scale)), false);
        juce::Graphics sg (still);
        sg.addTransform (juce::AffineTransform::scale (scale));
        paintStill (sg, running);
        stillState = stateNow;
        stillScale = scale;
    }
    g.drawImage (still, getLocalBounds().toFloat());

    const float spokeX = std::cos (spinAngle) * 0.8f * rollerSize, spokeY = std::sin (spinAngle) * 0.8f * rollerSize;
    g.setColour (PanelColours::greyText);
    for (const auto& c : rollerCentres)
        g.drawLine (c.x - spokeX, c.y - spokeY, c.x + spokeX, c.y + spokeY, 1.5f);

    // Everything below uses the Spool's pointer, which running guarantees is not null.
    if (! running)
    {
        g.setColour (PanelColours::greyText);
        g.setFont (juce::Font (13.0f));
        g.drawFittedText (on ? "Threading the tape..." : "Switch Spool on (top left)\nto run the tape",
                          juce::Rectangle<int> (40, 40, juce::jmax (getWidth() - 80, 0), juce::jmax (getHeight() - 80, 0)),
                          juce::Justification::centred, 3);
        return;
    }

    const float recordHead = spool->getViewRecordHead();
    const float playHead = spool->getViewPlayHead();
    const float damageSetting = (float) param ("spool_damage");
    const float k = 0.07f * juce::jmin (W, H);
    const juce::Colour levelColour (0xffe8a85a);
    for (int i = 0; i < Spool::overviewBins; ++i)
    {
        // A place on the tape is drawn at phase recordHead minus its position, so the marks move
        // on as the head advances. With the head at 0.3, position 0.05 lies at 0.25 and position
        // 0.8 at 0.5.
        const float p = fraction (recordHead - ((float) i + 0.5f) / (float) Spool::overviewBins);
        const auto q = pointAt (p);
        const auto n = normalAt (p);
        // The power lifts quiet stretches: level 0.1 gives about 0.3, while levels from about 0.73
        // up reach the limit of 1.2.
        const float a = juce::jmin (1.5f * std::pow (spool->getLevelOverview (i), 0.7f), 1.2f);
        if (a > 0.02f)
            drawMark (g, levelColour.withAlpha (juce::jmin (a, 1.0f) * 0.6f + 0.35f), q, n, a * k + 1.5f, 1.8f);
    }
    // Filled before the damage loop, so the black marks lie over the levels in the corners as
    // well.
    fillCornerMarks (g, levelColour);
    for (int i = 0; i < Spool::overviewBins; ++i)
    {
        // A dropout of 0.5 at setting 0.4 gives 0.2 and is drawn at opacity 0.45; at setting 0
        // none show.
        const float d = spool->getDamageOverview (i) * damageSetting;
        if (d > 0.05f)
        {
            const float p = fraction (recordHead - ((float) i + 0.5f) / (float) Spool::overviewBins);
            drawMark (g, juce::Colours::black.withAlpha (juce::jmin (d + 0.25f, 1.0f)), pointAt (p), normalAt (p), 4.0f, 2.4f);
        }
    }
    fillCornerMarks (g, juce::Colours::black);

    {
        // The splice is position 0 of the tape, so its phase is the record head's own position.
        const float p = fraction (recordHead);
        const auto q = pointAt (p);
        const auto n = normalAt (p);
        g.setColour (juce::Colours::white.withAlpha (0.7f * (float) param ("spool_splice") + 0.3f));
        g.drawLine ({ q - n * 6.0f, q + n * 6.0f }, 2.0f);
    }

    const bool held = isHeld && isHeld();
    // How far the play head trails the record head, wrapped: record 0.1 and play 0.9 give 0.2.
    const float gap = fraction (recordHead - playHead);
    const float push = headsTooClose (gap) ? 20.0f : 0.0f;
    g.setFont (juce::Font (11.0f, juce::Font::bold));

    const auto rec = pointAt (0.0f) - juce::Point<float> (push, 0.0f);
    g.setColour (held ? PanelColours::greyText : juce::Colour (0xffe05a5a));
    g.fillRoundedRectangle (rec.x - 11.0f, rec.y + 4.5f, 22.0f, 9.0f, 2.0f);
    g.drawText (held ? "HOLD" : "REC", juce::Rectangle<float> (rec.x - 20.0f, rec.y + 15.0f, 40.0f, 14.0f), juce::Justification::centred, true);

    const auto play = pointAt (gap) + juce::Point<float> (push, 0.0f);
    const auto n = normalAt (gap);
    const auto disc = play + n * 9.0f;
    g.setColour (PanelColours::accent);
    g.fillEllipse (disc.x - 5.0f, disc.y - 5.0f, 10.0f, 10.0f);
    const auto label = play + n * 22.0f;
    g.drawText ("PLAY", juce::Rectangle<float> (40.0f, 14.0f).withCentre (label), juce::Justification::centred, true);

    const auto [first, second] = statusLines (param ("spool_mode"), param ("spool_sync"), param ("spool_division"),
                                              param ("spool_slicems"), spool->getViewLoopSeconds(), param ("spool_speed"));
    // The lines are 28 and 22 px high, 50 together, which centres the pair.
    const juce::Rectangle<float> firstBox (0.2f * W, (H - 50.0f) / 2.0f, 0.6f * W, 28.0f);
    g.setColour (juce::Colour (0xffe6e9ef));
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText (first, firstBox, juce::Justification::centred, true);
    g.setColour (PanelColours::greyText);
    g.setFont (juce::Font (12.0f));
    g.drawText (second, firstBox.withY (firstBox.getBottom()).withHeight (22.0f), juce::Justification::centred, true);
}

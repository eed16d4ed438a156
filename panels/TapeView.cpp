#include "panels/TapeView.h"
#include "panels/PanelColours.h"
#include "engine/spool/Spool.h"
#include "engine/spool/SpoolParams.h"
#include <cmath>

namespace
{
constexpr int numLoopPoints = 1024;

float fraction (float x) noexcept { return x - std::floor (x); }
} // namespace

TapeView::TapeView()
{
    clockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    setOpaque (false);
}

TapeView::~TapeView() { stopTimer(); }

juce::Point<float> TapeView::pointAt (float phase) const
{
    if (loopPoints.empty())
        return {};
    return loopPoints[(size_t) ((int) (fraction (phase) * (float) numLoopPoints) & (numLoopPoints - 1))];
}

juce::Point<float> TapeView::normalAt (float phase) const
{
    const auto d = pointAt (phase + 0.003f) - pointAt (phase - 0.003f);
    const float length = juce::jmax (std::hypot (d.x, d.y), 0.001f);
    return { d.y / length, -d.x / length };
}

bool TapeView::headsTooClose (float gap) noexcept { return gap < 0.06f || gap > 0.94f; }

std::pair<juce::String, juce::String> TapeView::statusLines (double mode, double sync, double division,
                                                             double sliceMs, double shownSeconds, double speed)
{
    if (mode < 0.5)
    {
        const auto first = sync > 0.5 ? juce::String (spoolDivisionName (juce::jlimit (0, 5, (int) std::lround (division))))
                                      : juce::String ((int) std::lround (sliceMs)) + " ms";
        return { first, "slices from the last " + juce::String (shownSeconds, 1) + " s" };
    }
    return { juce::String (shownSeconds, 2) + " s", "of tape at " + juce::String (speed, 2) + "x" };
}

void TapeView::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    rollerSize = juce::jlimit (6.0f, 14.0f, 0.035f * juce::jmax (W - 44.0f, 0.0f));
    const float r = 1.8f * rollerSize;
    const float w = juce::jmax (W - 44.0f, 0.0f), h = juce::jmax (H - 52.0f, 0.0f);

    juce::Path loop;
    loop.addRoundedRectangle (22.0f, 26.0f, w, h, r);
    const float length = loop.getLength();

    // The loop starts (phase 0) at the point nearest the middle of the bottom edge.
    const juce::Point<float> bottomMiddle { 22.0f + w / 2.0f, 26.0f + h };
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
    for (int j = 0; j < numLoopPoints; ++j)
        loopPoints[(size_t) j] = loop.getPointAlongPath (length > 0.0f ? std::fmod ((float) j * length / numLoopPoints + start, length) : 0.0f);

    rollerCentres[0] = { 22.0f + r, 26.0f + r };
    rollerCentres[1] = { 22.0f + w - r, 26.0f + r };
    rollerCentres[2] = { 22.0f + w - r, 26.0f + h - r };
    rollerCentres[3] = { 22.0f + r, 26.0f + h - r };
}

void TapeView::visibilityChanged()
{
    if (isVisible())
        startTimer (33);
    else
        stopTimer();
}

void TapeView::tick()
{
    const double now = clockMs();
    const double dt = lastTickMs == 0.0 ? 0.0 : juce::jmin ((now - lastTickMs) * 0.001, 0.1);
    lastTickMs = now;
    if (getParam && getParam ("spool_on") > 0.5)
        spinAngle += (float) (2.0 * dt * getParam ("spool_speed"));
    repaint();
}

void TapeView::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    g.setColour (PanelColours::backing);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    if (loopPoints.empty())
        return;

    Spool* spool = getSpool ? getSpool() : nullptr;
    const bool on = getParam && getParam ("spool_on") > 0.5;
    const bool running = on && spool != nullptr && spool->hasTape();

    const float spokeX = std::cos (spinAngle) * 0.8f * rollerSize, spokeY = std::sin (spinAngle) * 0.8f * rollerSize;
    for (const auto& c : rollerCentres)
    {
        g.setColour (PanelColours::outline);
        g.fillEllipse (c.x - rollerSize, c.y - rollerSize, 2.0f * rollerSize, 2.0f * rollerSize);
        g.setColour (PanelColours::greyText);
        g.drawLine (c.x - spokeX, c.y - spokeY, c.x + spokeX, c.y + spokeY, 1.5f);
    }

    juce::Path tape;
    tape.preallocateSpace ((int) loopPoints.size() * 3 + 4);
    tape.startNewSubPath (loopPoints.front());
    for (size_t j = 1; j < loopPoints.size(); ++j)
        tape.lineTo (loopPoints[j]);
    tape.closeSubPath();
    g.setColour (running ? juce::Colour (0xff4a3423) : juce::Colour (0x804a3423));
    g.strokePath (tape, juce::PathStrokeType (5.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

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
        const float p = fraction (recordHead - ((float) i + 0.5f) / (float) Spool::overviewBins);
        const auto q = pointAt (p);
        const auto n = normalAt (p);
        const float a = juce::jmin (1.5f * std::pow (spool->getLevelOverview (i), 0.7f), 1.2f);
        if (a > 0.02f)
        {
            const auto reach = n * (a * k + 1.5f);
            g.setColour (levelColour.withAlpha (juce::jmin (a, 1.0f) * 0.6f + 0.35f));
            g.drawLine ({ q - reach, q + reach }, 1.8f);
        }
        const float d = spool->getDamageOverview (i) * damageSetting;
        if (d > 0.05f)
        {
            g.setColour (juce::Colours::black.withAlpha (juce::jmin (d + 0.25f, 1.0f)));
            g.drawLine ({ q - n * 4.0f, q + n * 4.0f }, 2.4f);
        }
    }

    {
        const float p = fraction (recordHead);
        const auto q = pointAt (p);
        const auto n = normalAt (p);
        g.setColour (juce::Colours::white.withAlpha (0.7f * (float) param ("spool_splice") + 0.3f));
        g.drawLine ({ q - n * 6.0f, q + n * 6.0f }, 2.0f);
    }

    const bool held = isHeld && isHeld();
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
    const juce::Rectangle<float> firstBox (0.2f * W, (H - 50.0f) / 2.0f, 0.6f * W, 28.0f);
    g.setColour (juce::Colour (0xffe6e9ef));
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText (first, firstBox, juce::Justification::centred, true);
    g.setColour (PanelColours::greyText);
    g.setFont (juce::Font (12.0f));
    g.drawText (second, firstBox.withY (firstBox.getBottom()).withHeight (22.0f), juce::Justification::centred, true);
}

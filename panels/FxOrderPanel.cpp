/*
 * Shows the chain's order fields as rows and changes them by swapping neighbours. A field's index
 * is the place in the chain and its value is the effect kind, so the rows and buttons stay put
 * while the effects move through them. A change runs in a fixed sequence: check, onBeforeChange,
 * write the atomics, refresh. The settings are fetched through getParams each time, and without it
 * the panel does nothing.
 */
#include "panels/FxOrderPanel.h"
#include "panels/PanelColours.h"
#include "engine/effects/EffectChain.h"

namespace
{
// The switch field of each effect kind, in kind order.
std::atomic<int>& switchOf (EffectParams& p, int kind)
{
    // The list must follow the kind numbers. There is no range check here, so the caller has to
    // make sure that kind is a valid index.
    std::atomic<int>* switches[] = { &p.eqOn, &p.wahOn, &p.distOn, &p.crushOn, &p.ampOn, &p.compOn,
                                     &p.modOn, &p.delayOn, &p.spoolOn, &p.reverbOn, &p.limitOn };
    return *switches[kind];
}

// The place number of a name ending in 1 to 11 written in digits only; -1 otherwise.
int placeAfter (const juce::String& name, const juce::String& prefix)
{
    // The result counts from 0 while the name counts from 1: "fxorder_up11" gives 10,
    // "fxorder_up0" and "fxorder_up12" give -1.
    if (! name.startsWith (prefix))
        return -1;
    const auto digits = name.substring (prefix.length());
    if (digits.isEmpty() || digits.length() > 2 || ! digits.containsOnly ("0123456789"))
        return -1;
    const int place = digits.getIntValue();
    return place >= 1 && place <= EffectParams::numOrderSlots ? place - 1 : -1;
}
} // namespace

FxOrderPanel::FxOrderPanel()
{
    title.setText ("EFFECT ORDER  -  the sound goes in at the top and out at the bottom", juce::dontSendNotification);
    title.setFont (juce::Font (12.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, PanelColours::dimText.brighter (0.4f));
    addAndMakeVisible (title);

    for (int p = 0; p < EffectParams::numOrderSlots; ++p)
    {
        auto& row = rows[(size_t) p];
        row.label.setFont (juce::Font (13.0f));
        row.earlierButton.getProperties().set ("icon", "up");
        row.earlierButton.setTooltip ("Earlier in the chain");
        // The place is captured by value, so the button acts on whatever effect stands there when
        // it is clicked.
        row.earlierButton.onClick = [this, p] { moveEffect (p, -1); };
        row.laterButton.getProperties().set ("icon", "down");
        row.laterButton.setTooltip ("Later in the chain");
        row.laterButton.onClick = [this, p] { moveEffect (p, +1); };
        addAndMakeVisible (row.label);
        addAndMakeVisible (row.earlierButton);
        addAndMakeVisible (row.laterButton);
    }

    resetButton.setTooltip ("EQ, wah, distortion, crusher, amp, compressor, modulation, delay, Spool, reverb, limiter");
    resetButton.onClick = [this] { resetOrder(); };
    closeButton.onClick = [this] { if (onClose) onClose(); };
    addAndMakeVisible (resetButton);
    addAndMakeVisible (closeButton);
}

FxOrderPanel::~FxOrderPanel() = default;

// Call this after the order or a switch changes elsewhere, as the panel does not watch the fields.
void FxOrderPanel::refresh()
{
    if (! getParams)
        return;
    auto& params = getParams();
    for (int p = 0; p < EffectParams::numOrderSlots; ++p)
    {
        const int kind = params.fxOrder[p].load();
        const bool known = kind >= 0 && kind < numEffectKinds;
        // The known test comes first and stops switchOf from being called with a bad index. An
        // unknown kind shows as a place with no name, marked off.
        const bool on = known && switchOf (params, kind).load() != 0;
        juce::String text = juce::String (p + 1) + ".  " + (known ? effectName (kind) : "");
        if (! on)
            text << "   (off)";
        auto& row = rows[(size_t) p];
        row.label.setText (text, juce::dontSendNotification);
        row.label.setColour (juce::Label::textColourId, on ? PanelColours::text : PanelColours::dimText);
        // The first effect cannot go earlier nor the last one later.
        row.earlierButton.setEnabled (p > 0);
        row.laterButton.setEnabled (p < EffectParams::numOrderSlots - 1);
    }
    repaint();
}

// Swaps a place with its neighbour: in the order 0, 1, 2, a call with row 2 and step -1 gives 0,
// 2, 1.
void FxOrderPanel::moveEffect (int row, int step)
{
    const int other = row + step;
    // Both places are checked before onBeforeChange, so a move past either end leaves no empty
    // undo step.
    if (! getParams || row < 0 || row >= EffectParams::numOrderSlots || other < 0 || other >= EffectParams::numOrderSlots)
        return;
    if (onBeforeChange)
        onBeforeChange();
    auto& params = getParams();
    // Two separate exchanges: a block that reads between them sees no permutation and
    // plays the usual order once, which is harmless and needs no lock.
    const int first = params.fxOrder[row].load();
    const int second = params.fxOrder[other].load();
    params.fxOrder[row].exchange (second);
    params.fxOrder[other].exchange (first);
    refresh();
}

// In the usual order each place holds the kind of its own number, so the place index is written as
// the value.
void FxOrderPanel::resetOrder()
{
    if (! getParams)
        return;
    if (onBeforeChange)
        onBeforeChange();
    auto& params = getParams();
    for (int p = 0; p < EffectParams::numOrderSlots; ++p)
        params.fxOrder[p].exchange (p);
    refresh();
}

juce::Component* FxOrderPanel::findControl (const juce::String& name)
{
    // The name is lowered once here, so the comparisons below need only lower-case text.
    const auto lower = name.toLowerCase();
    if (lower == "fxorder_reset")
        return &resetButton;
    if (lower == "fxorder_close")
        return &closeButton;
    if (const int p = placeAfter (lower, "fxorder_up"); p >= 0)
        return &rows[(size_t) p].earlierButton;
    if (const int p = placeAfter (lower, "fxorder_down"); p >= 0)
        return &rows[(size_t) p].laterButton;
    return nullptr;
}

// The title takes what the two buttons leave of the top line. The 24 pixels cut off at the left
// are for the arrow that paint draws.
void FxOrderPanel::resized()
{
    auto area = getLocalBounds().reduced (10);
    auto top = area.removeFromTop (26);
    closeButton.setBounds (top.removeFromRight (70));
    top.removeFromRight (6);
    resetButton.setBounds (top.removeFromRight (110));
    title.setBounds (top);

    area.removeFromTop (6);
    area.removeFromLeft (24);
    area.setWidth (juce::jmin (area.getWidth(), 360));
    // A panel 300 high leaves 300 - 20 - 26 - 6 = 248 pixels, so 22 per row. Below 18 the rows
    // stop shrinking, and the last ones can run out of room.
    const int rowHeight = juce::jlimit (18, 28, area.getHeight() / EffectParams::numOrderSlots);
    for (auto& row : rows)
    {
        auto r = area.removeFromTop (rowHeight);
        // Leaves 2 pixels free above and below: a row of 22 holds controls 18 high.
        const auto inset = [] (juce::Rectangle<int> b) { return b.withTrimmedTop (2).withHeight (juce::jmax (0, b.getHeight() - 4)); };
        row.laterButton.setBounds (inset (r.removeFromRight (30)));
        r.removeFromRight (2);
        row.earlierButton.setBounds (inset (r.removeFromRight (30)));
        r.removeFromRight (6);
        row.label.setBounds (inset (r));
    }
}

// Everything is placed from the bounds that resized gave the labels and buttons, so a change of
// layout needs no change here.
void FxOrderPanel::paint (juce::Graphics& g)
{
    PanelColours::paintPanelBackground (g, getLocalBounds());

    g.setColour (PanelColours::backing);
    for (auto& row : rows)
    {
        const auto l = row.label.getBounds();
        const int right = row.laterButton.getRight() + 4;
        g.fillRoundedRectangle (juce::Rectangle<int> (l.getX() - 4, l.getY() - 1, right - (l.getX() - 4), l.getHeight() + 2).toFloat(), 4.0f);
    }

    const auto first = rows.front().label.getBounds();
    // Before the first layout the labels have no height and there is no length to draw an arrow
    // along.
    if (first.getHeight() > 0)
    {
        const float x = (float) first.getX() - 14.0f;
        juce::Path arrow;
        // Runs from the top of the first label to the bottom of the last, with its head at the
        // bottom, the way the sound goes.
        arrow.addArrow ({ x, (float) first.getY(), x, (float) rows.back().label.getBottom() }, 2.0f, 9.0f, 9.0f);
        g.setColour (PanelColours::accent.withAlpha (0.6f));
        g.fillPath (arrow);
    }
}

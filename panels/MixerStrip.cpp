/*
 * Builds, lays out and draws one channel strip. A strip owns the full set of controls whatever its
 * kind; the constructor shows just those its kind uses, and resized leaves room for those alone.
 * Nothing here touches the engine: ranges and double-click values are set once, while current
 * values, track and group names and the click handlers come from MixerPanel after construction.
 */
#include "panels/MixerPanel.h"

namespace
{
// With no text box, the popup is where the value can be read, while dragging or for 2 seconds when
// hovering. A double-click goes to 0, which is the middle for pan and nothing at all for a send.
void setUpKnob (juce::Slider& knob, double low, double high, const juce::String& tooltip)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRange (low, high, 0.01);
    knob.setDoubleClickReturnValue (true, 0.0);
    knob.setPopupDisplayEnabled (true, true, nullptr, 2000);
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff59c3ff));
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff3a404a));
    knob.setTooltip (tooltip);
}

void setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (11.0f));
    label.setColour (juce::Label::textColourId, juce::Colour (0xff808080));
}

const char* const sendDefaults[4] = { "a reverb", "a delay", "a chorus", "a Spool tape" };
} // namespace

MixerPanel::Strip::Strip (int stripKind, int stripIndex) : kind (stripKind), index (stripIndex)
{
    const bool isTrack = kind == track;
    const bool hasEffects = kind == sendReturn || kind == group;

    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 18);
    // A track's fader ends at 1.0 and goes back to 0.8 on a double-click; the others reach 1.5,
    // leaving room above their double-click value of 1.0.
    fader.setRange (0.0, isTrack ? 1.0 : 1.5, 0.001);
    fader.setDoubleClickReturnValue (true, isTrack ? 0.8 : 1.0);
    fader.setTooltip (isTrack ? "This track's volume (the same as Volume out on its Voice page)"
                      : kind == sendReturn ? "How loud this send comes back into the mix"
                      : kind == group      ? "This group's volume: every track going through it"
                                           : "The whole mix's volume");
    addAndMakeVisible (fader);
    addAndMakeVisible (meter);
    addAndMakeVisible (nameButton);

    setUpKnob (panKnob, -1.0, 1.0, "Pan: left or right. Double-click: the middle");
    setUpLabel (panLabel, "Pan");
    for (int s = 0; s < 4; ++s)
    {
        const juce::String letter = juce::String::charToString ((juce::juce_wchar) ('A' + s));
        setUpKnob (sendKnobs[s], 0.0, 1.0,
                   "How much of this track goes to send " + letter + " (" + sendDefaults[s]
                       + " unless changed: Master effects, Send " + letter + ")");
        setUpLabel (sendLabels[s], letter);
        addChildComponent (sendKnobs[s]);
        addChildComponent (sendLabels[s]);
        sendKnobs[s].setVisible (isTrack);
        sendLabels[s].setVisible (isTrack);
    }
    muteButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffb84a3a));
    soloButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffc9a227));
    muteButton.setTooltip ("Mute this track");
    soloButton.setTooltip ("Hear this track alone (with the other soloed ones)");
    // A click must not turn the button by itself: the panel flips the engine's flag and sets the
    // toggle state from it, so a second flip here would only get in the way.
    muteButton.setClickingTogglesState (false);
    soloButton.setClickingTogglesState (false);
    outBox.setTooltip ("Out: where this track goes - straight to the master, or through a group's effects and fader first");
    // The casts give the braced list a single element type, which the loop needs to accept it.
    for (juce::Component* c : { (juce::Component*) &panKnob, (juce::Component*) &panLabel, (juce::Component*) &muteButton,
                                (juce::Component*) &soloButton, (juce::Component*) &outBox })
    {
        addChildComponent (*c);
        c->setVisible (isTrack);
    }
    addChildComponent (effectsButton);
    effectsButton.setVisible (hasEffects);
    effectsButton.setTooltip (kind == sendReturn ? "This send's effects, on the Master effects page"
                                                 : "This group's effects, on the Master effects page");

    // Track and group names are read from the engine at each refresh. Sends and the master keep
    // the fixed text given here and, having no click handler, are disabled.
    if (isTrack)
        nameButton.setTooltip ("Select this track");
    else if (kind == group)
        nameButton.setTooltip ("Rename this group");
    else
    {
        nameButton.setButtonText (kind == master ? juce::String ("Master")
                                                 : "Send " + juce::String::charToString ((juce::juce_wchar) ('A' + index)));
        nameButton.setEnabled (false);
    }
}

void MixerPanel::Strip::resized()
{
    auto area = getLocalBounds().reduced (6);
    const int w = area.getWidth();
    // Slices come off the top, so the order of the calls is the order on screen; once the area is
    // used up, later slices are empty.
    auto cut = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };

    nameButton.setBounds (cut (24));
    cut (4);
    if (kind == track)
    {
        panLabel.setBounds (cut (13));
        panKnob.setBounds (cut (32).withSizeKeepingCentre (32, 32));
        // Two rows of two: sends A and B, then C and D.
        for (int row = 0; row < 2; ++row)
        {
            auto labels = cut (13);
            auto knobs = cut (28);
            const int half = w / 2;
            sendLabels[row * 2].setBounds (labels.removeFromLeft (half));
            sendLabels[row * 2 + 1].setBounds (labels);
            sendKnobs[row * 2].setBounds (knobs.removeFromLeft (half).withSizeKeepingCentre (28, 28));
            sendKnobs[row * 2 + 1].setBounds (knobs.withSizeKeepingCentre (28, 28));
        }
        cut (4);
        const auto buttons = cut (22);
        // Placed in the strip's own coordinates, taking only the height from the slice: at 84 wide
        // w is 72, so mute spans 8 to 40 and solo 44 to 76, with 4 pixels between them.
        muteButton.setBounds (8, buttons.getY(), juce::jmax (0, w / 2 - 4), buttons.getHeight());
        soloButton.setBounds (w / 2 + 8, buttons.getY(), juce::jmax (0, w - w / 2 - 4), buttons.getHeight());
        cut (4);
        outBox.setBounds (cut (22));
        cut (6);
    }
    else if (kind != master)
    {
        effectsButton.setBounds (cut (24));
        cut (6);
    }
    // Meter and fader share what is left. A track's controls above use 213 pixels; at the minimum
    // height of 330 the strip is 326 high, 314 inside its margins, which leaves 101 here.
    meter.setBounds (area.removeFromRight (juce::jmin (w, 28)));
    area.removeFromRight (2);
    fader.setBounds (area);
}

void MixerPanel::Strip::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Selection outranks the group tint; refreshValues sets it on track strips only.
    g.setColour (selected ? juce::Colour (0xff2a3340) : kind == group ? juce::Colour (0xff241f2c) : juce::Colour (0xff1f2329));
    g.fillRoundedRectangle (2.0f, 2.0f, juce::jmax (w - 4.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f), 5.0f);
    g.setColour (selected ? juce::Colour (0xff2f6fa8) : juce::Colour (0xff3a404a));
    g.drawRoundedRectangle (2.5f, 2.5f, juce::jmax (w - 5.0f, 0.0f), juce::jmax (h - 5.0f, 0.0f), 5.0f, selected ? 1.6f : 1.0f);
}

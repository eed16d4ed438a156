/*
 * Builds the tempo dialog's content and turns each way of answering into one call of onTempo.
 * Return and the use button read the box, the keep button passes 120, and these paths meet in
 * answer(), which clamps the value, reports it and closes the dialog. Taps only fill the box, so a
 * measured tempo still has to be confirmed.
 */
#include "pages/TempoAsk.h"
#include "pages/TapTempo.h"

TempoAsk::TempoAsk (const juce::String& name) : fileName (name)
{
    clock = [] { return tapClockSeconds(); };

    tempoBox.setInputRestrictions (6, "0123456789.");
    tempoBox.setJustification (juce::Justification::centred);
    tempoBox.setFont (juce::Font (22.0f));
    tempoBox.setText ("120", juce::dontSendNotification);
    tempoBox.onReturnKey = [this] { answerWithBox(); };
    tapButton.setTooltip ("Tap along with the song, four taps or more; the tempo goes in the box");
    tapButton.onClick = [this]
    {
        // The clock is looked up at each press, so one replaced after construction is used.
        const double t = tapTempo (tapTimes, clock());
        if (t > 0.0)
            tempoBox.setText (juce::String (t, 1), juce::sendNotification);
    };
    useButton.onClick = [this] { answerWithBox(); };
    keepButton.onClick = [this] { answer (120.0); };

    for (auto* c : std::initializer_list<juce::Component*> { &tempoBox, &tapButton, &useButton, &keepButton })
        addAndMakeVisible (c);
    setSize (420, 220);
}

TempoAsk::~TempoAsk() = default;

double TempoAsk::clampedTempo (double x)
{
    // Written as a negation so that NaN also gives 120; below, 5 becomes 20 and 900 becomes 400.
    if (! (x > 0.0))
        return 120.0;
    return juce::jlimit (20.0, 400.0, x);
}

void TempoAsk::answerWithBox()
{
    // The leading number of the text: "1.5.5" reads as 1.5, no number as 0.
    answer (tempoBox.getText().getDoubleValue());
}

void TempoAsk::answer (double x)
{
    if (answered)
        return;
    // Set before the callback, so that an answer given from inside onTempo is ignored.
    answered = true;
    if (onTempo)
        onTempo (clampedTempo (x));
    // Closing comes last, since the dialog owns this panel and deletes it once dismissed. A panel
    // outside a dialog finds no parent and stays.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}

void TempoAsk::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.fillAll (juce::Colour (0xff1c1f25));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText ("This file does not say its tempo", 20, 14, w - 40, 24, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xffd3d3d3));
    g.setFont (juce::Font (13.0f));
    g.drawFittedText ("Type the tempo of " + fileName + " in beats a minute, or press Tap in time with it.", 20, 40, w - 40,
                      36, juce::Justification::topLeft, 2);
    g.drawText ("bpm", 238, 92, 40, 40, juce::Justification::centredLeft, false);
}

void TempoAsk::resized()
{
    tempoBox.setBounds (130, 92, 100, 40);
    tapButton.setBounds (290, 92, 100, 40);
    // The right button ends 20 from the edge and the two are 8 apart: 150 + 8 + 130 = 288.
    keepButton.setBounds (getWidth() - 288, getHeight() - 52, 130, 32);
    useButton.setBounds (getWidth() - 150, getHeight() - 52, 130, 32);
}

void showTempoDialog (std::unique_ptr<TempoAsk> panel, juce::Component* over)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Tempo";
    options.content.setOwned (panel.release());
    options.componentToCentreAround = over;
    options.dialogBackgroundColour = juce::Colour (0xff1c1f25);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.launchAsync();
}

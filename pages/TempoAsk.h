#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The content of the "Tempo" dialog shown after importing a MIDI file that names no tempo:
// a box for the tempo, a Tap button that measures it, "Use this tempo" and "Keep 120". It
// answers once, through onTempo, with a tempo kept within 20 to 400 (120 for a box that
// holds no number above 0), and closes the dialog around it. Closing the dialog by its own
// button gives no answer.
class TempoAsk : public juce::Component
{
public:
    explicit TempoAsk (const juce::String& fileName);
    ~TempoAsk() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Answers with a typed value (clamped as above), unless an answer was already given.
    void answer (double value);

    // The tempo that answering with a typed value gives.
    static double clampedTempo (double value);

    std::function<void (double bpm)> onTempo;
    // The time a tap is taken at, in seconds (the high-resolution clock unless replaced).
    std::function<double()> clock;

    const juce::String fileName;
    juce::TextEditor tempoBox;
    juce::TextButton tapButton { "Tap" }, useButton { "Use this tempo" }, keepButton { "Keep 120" };
    juce::Array<double> tapTimes;
    bool answered = false;

private:
    void answerWithBox();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoAsk)
};

// Shows the panel in a modal dialog titled "Tempo" (not blocking) over the component.
void showTempoDialog (std::unique_ptr<TempoAsk> panel, juce::Component* over);

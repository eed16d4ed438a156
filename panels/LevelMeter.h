#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>

// A decibel meter from -60 to 0 dB with a peak hold that falls 0.5 dB an update. The
// hold is red above -0.1 dB (the sound is at the edge of clipping), yellow otherwise.
// Upright it also prints the hold's value; lying down (the layer list's rows) it is only
// a bar.
class LevelMeter : public juce::Component
{
public:
    LevelMeter();

    // Takes a peak and a level as linear gains (the owner's timer calls it every tick);
    // repaints only when what the meter shows has changed, and only the part that moved:
    // the bar's end, the hold line, the hold's text.
    void setLevels (float peak, float level);

    void paint (juce::Graphics&) override;

    // The text under an upright meter: "-inf" at or below -60 dB, else one decimal.
    juce::String holdText() const;

    bool horizontal = false;
    float peakDb = -100.0f, levelDb = -100.0f, holdDb = -100.0f;

private:
    struct Shown
    {
        int level = -1, hold = -1;
        bool red = false;
        std::array<char, 16> text {};   // the hold's text, padded with zeros
        bool operator== (const Shown& o) const { return level == o.level && hold == o.hold && red == o.red && text == o.text; }
    };
    Shown shown;     // what the meter shows, or will at its next paint
    Shown painted;   // what its last paint showed
    bool paintedOnce = false;
    Shown current() const;
    void repaintChanges (const Shown& from, const Shown& to);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

struct Tuning;
class KeyFrequencyTable;
class KeyboardView;

// The Tuning page: the scale text (typed, a preset, a Scala file or N equal steps), the
// base key and frequency, a transpose, a per-key offset for the key picked on the
// keyboard strip, and whether the strip shows a piano or the scale's own keys. Every
// change is heard at once: the 128 key frequencies are recomputed and stored for the
// audio thread. A scale text that does not parse changes no frequency. The tuning has no
// undo. Message thread.
class TuningPage : public juce::Component
{
public:
    TuningPage (Tuning& tuning, KeyFrequencyTable& keyFrequencies, KeyboardView& keyboard);

    void resized() override;

    // Parses the text into a copy of the tuning: a good parse replaces the tuning, a bad
    // one leaves it sounding as it was and only shows the message once.
    void applyScaleText (const juce::String& text);
    // Refills the key frequencies (unless the last parse failed), relays the keyboard,
    // puts the knobs and boxes in line with the tuning and writes the status line.
    void refreshTuningStatus();
    // The retune block shows the picked key (or asks for one).
    void refreshRetuneKey();
    // Shows a tuning that replaced the page's (an opened song's, a new one): its scale text,
    // the preset that text is (if any), its knobs and status.
    void showTuning();
    // Back to a piano's tuning.
    void resetTuning();
    // Picks a key for retuning as a click on the keyboard strip does (clamped to 0..127).
    void selectRetuneKey (int key);

    // "Load .scl..." asks for a Scala file; the window opens it and calls applyScaleText.
    std::function<void()> onLoadScala;

    // The note name of a key: "C".."B" and the octave, key 69 being "A4".
    static juce::String keyNoteName (int key);

    juce::Label scaleHint, status, presetLabel { {}, "Preset" }, keyboardLabel { {}, "Keyboard" };
    juce::TextEditor scaleBox;
    juce::ComboBox presetBox, keyboardBox;
    juce::TextButton applyButton { "Apply scale" }, loadButton { "Load .scl..." };
    juce::Slider baseKeyKnob, baseHzKnob, transposeKnob, stepsKnob, offsetKnob;
    juce::Label baseKeyLabel { {}, "Base key" }, baseHzLabel { {}, "Base Hz" }, transposeLabel { {}, "Transpose" },
        stepsLabel { {}, "Equal steps" }, offsetLabel { {}, "Offset cents" }, keyHzLabel { {}, "Key Hz" };
    juce::Label retuneTitle;
    juce::TextEditor keyHzBox;
    juce::TextButton resetKeyButton { "Reset key" }, resetAllButton { "Reset all keys" }, resetTuningButton { "Reset tuning" };

private:
    Tuning& tuning;
    KeyFrequencyTable& keyFrequencies;
    KeyboardView& keyboard;
    bool updatingControls = false;

    void choosePreset();
    void enterKeyFrequency();
    void styleKnob (juce::Slider& knob, juce::Label& label, double low, double high, double step, double reset,
                    const juce::String& tip);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuningPage)
};

#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <bitset>
#include <functional>
#include <vector>

struct Tuning;

// The strip of keys along the main window. It plays notes from the mouse and from 33 keys
// of the computer keyboard into the shared keyboard state (MIDI channel 1, velocity 0.8),
// which the audio callback merges into each block, and shows which notes sound. With the
// tuning's own key layout it shows a row of equal keys labelled with the scale's degrees,
// else a piano of 88 keys. In pick mode a press picks the key (the Tuning page retunes
// it). A caption badge at the top right can be clicked. A computer key held down is one
// note, though the system repeats it as releases each followed at once by a press.
class KeyboardView : public juce::Component,
                     private juce::Timer
{
public:
    // One laid-out key.
    struct KeyRect
    {
        int note = 0;
        float x = 0, y = 0, width = 0, height = 0;
        bool black = false;
    };

    // The 33 characters of the computer keyboard that play notes, lowest note first.
    static constexpr const char* computerKeys = "zxcvbnm,./asdfghjkl;'qwertyuiop[]";
    static constexpr float noteVelocity = 0.8f;
    // A computer key's release ends its note only when no press of it follows within this
    // time: a held key's repeats come as a release and a press together.
    static constexpr double repeatGapMs = 20.0;

    KeyboardView (juce::MidiKeyboardState& keyboardState, const Tuning& tuning);
    ~KeyboardView() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType) override;
    void resized() override;

    // Rebuilds the keys for the current size and tuning; nothing while the view has no area.
    void layoutKeys();

    // The note of the key under a point (black keys win over the white key beneath), or -1.
    int keyAt (juce::Point<float> point) const;

    // Where the caption badge sits; empty without a caption.
    juce::Rectangle<int> captionArea() const;

    // Repaints the keys whose sounding state changed since the last call (notes from MIDI
    // input and the song light up this way); nothing when none did. True when any did.
    bool refreshSounding();

    // Switches off every note the view holds (computer keys and mouse) and forgets them.
    void releaseHeldNotes();

    // Follows the computer keys: keyIsDown answers for one character; while
    // newPressesBlocked (Ctrl or Alt held) no new note starts, but releases still end
    // notes, once repeatGapMs has passed without the key coming down again (through
    // endReleasedNotes, which a timer calls). True when a note started.
    bool pollComputerKeys (const std::function<bool (juce::juce_wchar)>& keyIsDown, bool newPressesBlocked);
    // Ends the notes of computer keys released at least repeatGapMs ago and not pressed
    // since; true when any ended.
    bool endReleasedNotes();

    // The time in milliseconds that releases are measured by (the high-resolution
    // millisecond counter unless replaced).
    std::function<double()> clock;

    // The text of a retuned key's badge: "+" for a raised key, the offset in cents with
    // one decimal below 10 cents, else in the general form (up to six digits).
    static juce::String offsetBadgeText (double cents);

    // The note of the first computer key: the tuning's base key with its own layout, else 48.
    int computerKeyBase() const;

    const std::vector<KeyRect>& getKeys() const noexcept { return keys; }
    int getMouseKey() const noexcept { return mouseKey; }
    const std::vector<int>& getHeldKeys() const noexcept { return heldKeys; }

    bool pickMode = false;
    int pickedKey = -1;
    std::function<void (int key)> onKeyPicked;
    juce::String caption;
    std::function<void()> onCaptionClicked;

private:
    void noteOn (int note);
    void noteOff (int note);
    void timerCallback() override;

    juce::MidiKeyboardState* keyboardState;
    const Tuning* tuning;
    std::vector<KeyRect> keys;
    int mouseKey = -1;
    std::vector<int> heldKeys;
    // Held notes whose key went up, with the time it did; they sound until endReleasedNotes.
    std::vector<std::pair<int, double>> releasedKeys;
    std::bitset<128> shownSounding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardView)
};

#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The program's one look-and-feel: the framework's dark version-4 look, with all text of
// the default sans-serif face in the built-in Inter (bold in Inter SemiBold, never a
// synthesised bold), smaller text-button fonts, and text buttons that can show an icon.
//
// A text button shows the icon named by its component property "icon" (see
// drawNamedIcon) in front of its text, only the icon while its property "compact" is
// true, and only the text while its property "plain" is true. A disabled button (or one inside a disabled parent) draws its text and icon
// at 45% of their colour's alpha.
//
// Controls are drawn at the size they are given: a rotary knob's ring fills its place
// but for a pixel's margin, a choice box writes its choice in the text-button font beside
// a small arrow, and an alert box draws its icon inside its own corner, sized to the box.
class SorvelinLook : public juce::LookAndFeel_V4
{
public:
    SorvelinLook();
    ~SorvelinLook() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;

    // The text-button font for a button of this height: min(0.56 x height, 13.5) px.
    static juce::Font buttonFont (int buttonHeight);

    // The alpha factor for disabled controls' text and icons.
    static constexpr float disabledAlpha = 0.45f;

    // Either may be null when its font data could not be loaded.
    juce::Typeface::Ptr regularFace, semiboldFace;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SorvelinLook)
};

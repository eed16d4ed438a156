/*
 * Supplies the fonts and the drawing of text buttons, knobs, choice boxes and alerts through
 * callbacks the framework makes while it lays out and paints. Sizes follow from the space a
 * control is given: buttonFont serves text buttons and choice boxes alike, and comboArrowWidth
 * both ends a box's text and draws its arrow, so the two cannot drift apart. The two typefaces are
 * made once, in the constructor, and font lookups share them. Colours and flags are read from the
 * control at each paint.
 */
#include "app/SorvelinLook.h"
#include "app/NamedIcons.h"
#include "resources/InterFonts.h"
#include <cmath>

namespace
{
juce::Typeface::Ptr typefaceFrom (const FontData& font)
{
    // The null face returned here sends getTypefaceForFont to its fallbacks.
    if (font.data == nullptr || font.size == 0)
        return {};
    return juce::Typeface::createSystemTypefaceFor (font.data, font.size);
}

// A choice box's arrow: a chevron this wide, this far from the box's right edge, and the
// gap between it and the text.
int comboArrowWidth (int boxHeight) { return juce::jmax (8, juce::roundToInt (0.4f * (float) boxHeight)); }
// In a box 24 px high the arrow is 10 px wide (0.4 x 24 = 9.6, rounded), so the text must end 5 +
// 10 + 4 = 19 px before the right edge.
constexpr int comboArrowMargin = 5;
constexpr int comboArrowGap = 4;
// The text starts where the framework's boxes start theirs: a 1 px frame and a 5 px border.
const juce::BorderSize<int> comboTextBorder (1, 5, 1, 0);

// The alert's icon column (the framework's windows leave 80 px for it beside the text)
// and where the text starts below the box's top.
constexpr int alertIconColumn = 80;
constexpr int alertTextTop = 30;

bool enabledWithParents (const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isEnabled())
            return false;
    return true;
}
} // namespace

SorvelinLook::SorvelinLook()
    : regularFace (typefaceFrom (interRegularFontData())),
      semiboldFace (typefaceFrom (interSemiBoldFontData()))
{
}

SorvelinLook::~SorvelinLook()
{
    semiboldFace = nullptr;
    regularFace = nullptr;
}

juce::Typeface::Ptr SorvelinLook::getTypefaceForFont (const juce::Font& font)
{
    // Fonts that name another typeface go to the base class, and so does everything when the
    // regular face is null, even if the semibold one loaded.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName() && regularFace != nullptr)
    {
        // A match on part of the style lets "Bold Italic" take the semibold face as well; when
        // that face is null, bold text gets the regular one.
        if (font.getTypefaceStyle().contains ("Bold") && semiboldFace != nullptr)
            return semiboldFace;
        return regularFace;
    }
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

juce::Font SorvelinLook::buttonFont (int buttonHeight)
{
    // The cap takes over between heights of 24 and 25: 24 gives 13.44, while 25 would give 14 and
    // is held at 13.5.
    return juce::Font (juce::jmin (0.56f * (float) buttonHeight, 13.5f));
}

juce::Font SorvelinLook::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return buttonFont (buttonHeight);
}

void SorvelinLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const int w = button.getWidth();
    const int h = button.getHeight();

    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);
    if (! enabledWithParents (button))
        colour = colour.withMultipliedAlpha (disabledAlpha);
    const auto font = getTextButtonFont (button, h);
    g.setColour (colour);
    g.setFont (font);

    const auto& properties = button.getProperties();
    // A property that was never set counts as false. Compact empties the text before the icon is
    // looked at, so a compact button shows something only if it has an icon and is not plain.
    const bool compact = (bool) properties.getWithDefault ("compact", false);
    const auto text = compact ? juce::String() : button.getButtonText();

    if (! properties.contains ("icon") || (bool) properties.getWithDefault ("plain", false))
    {
        // The inset is truncated: a button 40 px wide gets 4 (from 4.8), which leaves 32 for the
        // text. The text stays on one line and may be squeezed to 70% of its width before it is
        // shortened.
        const int inset = (int) juce::jmin (0.12f * (float) w, 8.0f);
        g.drawFittedText (text, inset, 0, juce::jmax (0, w - 2 * inset), h, juce::Justification::centred, 1, 0.7f);
        return;
    }

    const juce::Rectangle<float> working (8.0f, 0.0f, (float) juce::jmax (0, w - 16), (float) h);
    const float iconSize = (float) juce::roundToInt (0.44f * (float) h);
    // The 6 px gap counts only when there is text, so a lone icon sits in the middle. On a button
    // of 100 x 30 with text 40 px wide, the icon is 13 and the pair 59, so the icon starts at 50 -
    // 29.5 = 20.5 and the text at 39.5.
    const float textWidth = text.isEmpty() ? 0.0f : font.getStringWidthFloat (text) + 6.0f;
    const juce::Rectangle<float> iconArea (working.getCentreX() - (iconSize + textWidth) / 2.0f,
                                           (float) h / 2.0f - iconSize / 2.0f, iconSize, iconSize);

    const auto icon = drawNamedIcon (properties["icon"].toString(), iconArea);
    g.strokePath (icon, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float textLeft = iconArea.getRight() + 6.0f;
    // Text too long for the button is cut at the 8 px right margin, without an ellipsis.
    g.drawText (text, juce::Rectangle<float> (textLeft, 0.0f, juce::jmax (0.0f, working.getRight() - textLeft), (float) h),
                juce::Justification::centredLeft, false);
}

void SorvelinLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                     float startAngle, float endAngle, juce::Slider& slider)
{
    // The framework's knob (a background arc, the value arc over it, a round thumb on its
    // end), but as large as the place allows: the thumb's outer edge just inside it.
    const auto place = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (1.0f);
    const float radius = juce::jmin (place.getWidth(), place.getHeight()) / 2.0f;
    if (radius <= 1.0f)
        return;
    const float lineWidth = juce::jmin (8.0f, radius * 0.3f);
    const float arcRadius = radius - lineWidth;
    const auto centre = place.getCentre();
    const float toAngle = startAngle + position * (endAngle - startAngle);
    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path background;
    background.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.strokePath (background, stroke);

    // A disabled knob loses its value arc but keeps the thumb, so its position can still be read.
    if (slider.isEnabled())
    {
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, toAngle, true);
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        g.strokePath (value, stroke);
    }

    // Arc angles run clockwise from twelve o'clock, while cos and sin start at three o'clock,
    // hence the quarter turn back. An angle of 0 gives (0, -1), straight above the centre, as y
    // grows downwards.
    const juce::Point<float> thumb (centre.x + arcRadius * std::cos (toAngle - juce::MathConstants<float>::halfPi),
                                    centre.y + arcRadius * std::sin (toAngle - juce::MathConstants<float>::halfPi));
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (2.0f * lineWidth, 2.0f * lineWidth).withCentre (thumb));
}

juce::Font SorvelinLook::getComboBoxFont (juce::ComboBox& box)
{
    return buttonFont (box.getHeight());
}

void SorvelinLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // For a box of 120 x 24 this is 120 - 5 - 10 - 4 = 101. The label runs from 1 to 101 and the
    // arrow starts at 105. In a box too narrow for both, the label's width stops at 0 instead of
    // turning negative.
    const int right = box.getWidth() - comboArrowMargin - comboArrowWidth (box.getHeight()) - comboArrowGap;
    label.setBounds (1, 1, juce::jmax (0, right - 1), juce::jmax (0, box.getHeight() - 2));
    label.setBorderSize (comboTextBorder);
    label.setFont (getComboBoxFont (box));
}

void SorvelinLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    // Boxes inside a property panel's choice row get square corners.
    const float corner = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // Half a pixel in, the 1 px line covers whole pixels instead of straddling the edge, where its
    // outer half would be clipped.
    g.drawRoundedRectangle (bounds.reduced (0.5f), corner, 1.0f);

    const float arrow = (float) comboArrowWidth (height);
    const float left = (float) (width - comboArrowMargin) - arrow;
    const float middle = (float) height / 2.0f;
    juce::Path chevron;
    // The chevron is half as tall as it is wide: at a height of 24 it runs from 9.5 down to 14.5,
    // centred on 12.
    chevron.startNewSubPath (left, middle - arrow / 4.0f);
    chevron.lineTo (left + arrow / 2.0f, middle + arrow / 4.0f);
    chevron.lineTo (left + arrow, middle - arrow / 4.0f);
    // withAlpha replaces the alpha of the colour, so a translucent arrow colour does not show
    // through here, unlike button text, whose alpha is multiplied.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void SorvelinLook::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                 juce::TextLayout& text)
{
    const float corner = 4.0f;
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The outline goes first and the fill covers all but its outermost pixel: half of the 2 px
    // line falls outside the window, and the fill starts 1 px in.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), corner, 2.0f);
    const auto bounds = alert.getLocalBounds().reduced (1);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), corner);

    // The icon stands in the column the window leaves for it, level with the title, as
    // large as the column and the box allow.
    int iconSpace = 0;
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        // The column is kept even when the box is too low for an icon, so the text does not move.
        iconSpace = alertIconColumn;
        // The width allows at most 80 - 36 = 44. An alert 60 px high has inner bounds of 58, which
        // leaves 58 - 30 - 8 = 20.
        const int room = juce::jmin (alertIconColumn - 2 * 18, bounds.getHeight() - alertTextTop - 8);
        if (room > 8)
        {
            // The icon is centred in the column and then moved 4 px right: at the full 44 it
            // starts at 1 + 18 + 4 = 23.
            const juce::Rectangle<float> area ((float) (bounds.getX() + (alertIconColumn - room) / 2 + 4), (float) alertTextTop,
                                               (float) room, (float) room);
            const bool warning = type == juce::MessageBoxIconType::WarningIcon;
            // Types other than warning and info share the question icon, in the same blue as info.
            const auto icon = drawNamedIcon (warning ? "warning" : type == juce::MessageBoxIconType::InfoIcon ? "info" : "question", area);
            g.setColour (juce::Colour (warning ? 0xffe8833au : 0xff59c3ffu));
            // The line thickens with the icon, 2.75 px at 44, and stays at 1.5 for icons of 24 px
            // or less.
            g.strokePath (icon, juce::PathStrokeType (juce::jmax (1.5f, (float) room / 16.0f), juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
        }
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // Without an icon iconSpace is 0 and the text area starts at the inner left edge. Its top is
    // the icon's top, which keeps the two level.
    text.draw (g, juce::Rectangle<int> (bounds.getX() + iconSpace, alertTextTop, bounds.getWidth(),
                                        bounds.getHeight() - getAlertWindowButtonHeight() - 20)
                      .toFloat());
}

#include "app/SorvelinLook.h"
#include "app/NamedIcons.h"
#include "resources/InterFonts.h"

namespace
{
juce::Typeface::Ptr typefaceFrom (const FontData& font)
{
    if (font.data == nullptr || font.size == 0)
        return {};
    return juce::Typeface::createSystemTypefaceFor (font.data, font.size);
}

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
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName() && regularFace != nullptr)
    {
        if (font.getTypefaceStyle().contains ("Bold") && semiboldFace != nullptr)
            return semiboldFace;
        return regularFace;
    }
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

juce::Font SorvelinLook::buttonFont (int buttonHeight)
{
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
    const bool compact = (bool) properties.getWithDefault ("compact", false);
    const auto text = compact ? juce::String() : button.getButtonText();

    if (! properties.contains ("icon"))
    {
        const int inset = (int) juce::jmin (0.12f * (float) w, 8.0f);
        g.drawFittedText (text, inset, 0, juce::jmax (0, w - 2 * inset), h, juce::Justification::centred, 1, 0.7f);
        return;
    }

    const juce::Rectangle<float> working (8.0f, 0.0f, (float) juce::jmax (0, w - 16), (float) h);
    const float iconSize = (float) juce::roundToInt (0.44f * (float) h);
    const float textWidth = text.isEmpty() ? 0.0f : font.getStringWidthFloat (text) + 6.0f;
    const juce::Rectangle<float> iconArea (working.getCentreX() - (iconSize + textWidth) / 2.0f,
                                           (float) h / 2.0f - iconSize / 2.0f, iconSize, iconSize);

    const auto icon = drawNamedIcon (properties["icon"].toString(), iconArea);
    g.strokePath (icon, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float textLeft = iconArea.getRight() + 6.0f;
    g.drawText (text, juce::Rectangle<float> (textLeft, 0.0f, juce::jmax (0.0f, working.getRight() - textLeft), (float) h),
                juce::Justification::centredLeft, false);
}

#include <gtest/gtest.h>
#include "app/NamedIcons.h"
#include "app/SorvelinLook.h"

namespace
{
// The brightest channel value over the image: the text of a button drawn on black.
int brightest (const juce::Image& image)
{
    int most = 0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            most = juce::jmax (most, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue());
        }
    return most;
}

// A button whose only visible part is its text (and icon), white on black.
struct TextOnlyButton : juce::Component
{
    juce::TextButton button { "Save" };

    explicit TextOnlyButton (juce::LookAndFeel& look)
    {
        button.setLookAndFeel (&look);
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        addAndMakeVisible (button);
        setBounds (0, 0, 120, 30);
        button.setBounds (getLocalBounds());
    }
    ~TextOnlyButton() override { button.setLookAndFeel (nullptr); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

std::vector<juce::Point<float>> flattened (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::PathFlatteningIterator i (path); i.next();)
        points.push_back ({ i.x2, i.y2 });
    return points;
}
} // namespace

TEST (SorvelinLook, ButtonFontsAreCappedAndBoldIsInterSemiBold)
{
    SorvelinLook look;
    juce::TextButton button;
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 24).getHeight(), 13.44f);
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 30).getHeight(), 13.5f);
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 20).getHeight(), 11.2f);

    ASSERT_NE (look.regularFace, nullptr);
    ASSERT_NE (look.semiboldFace, nullptr);
    EXPECT_EQ (look.regularFace->getName(), "Inter");
    EXPECT_EQ (look.semiboldFace->getStyle(), "Semi Bold");

    EXPECT_EQ (look.getTypefaceForFont (juce::Font (12.0f)), look.regularFace);
    EXPECT_EQ (look.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold)), look.semiboldFace);
    // Menus, boxes and slider boxes take their fonts from the same look.
    juce::ComboBox box;
    juce::Label sliderBox;
    EXPECT_EQ (look.getTypefaceForFont (look.getPopupMenuFont()), look.regularFace);
    EXPECT_EQ (look.getTypefaceForFont (look.getComboBoxFont (box)), look.regularFace);
    EXPECT_EQ (look.getTypefaceForFont (look.getLabelFont (sliderBox)), look.regularFace);

    // A font that names another face is the framework's business.
    const auto other = look.getTypefaceForFont (juce::Font ("DejaVu Sans", 12.0f, juce::Font::bold));
    EXPECT_NE (other, look.semiboldFace);
    EXPECT_NE (other, look.regularFace);
}

TEST (SorvelinLook, DisabledButtonsDrawTheirTextAndIconAtFortyFivePercent)
{
    SorvelinLook look;
    for (const bool withIcon : { false, true })
    {
        TextOnlyButton enabled (look), disabled (look);
        if (withIcon)
            for (auto* b : { &enabled.button, &disabled.button })
                b->getProperties().set ("icon", "save");
        disabled.button.setEnabled (false);

        const int on = brightest (enabled.createComponentSnapshot (enabled.getLocalBounds()));
        const int off = brightest (disabled.createComponentSnapshot (disabled.getLocalBounds()));
        EXPECT_GE (on, 250) << withIcon;
        EXPECT_NEAR (off, 0.45 * on, 3.0) << withIcon;
    }

    // A button inside a disabled parent is drawn as disabled too.
    TextOnlyButton inside (look);
    inside.setEnabled (false);
    EXPECT_NEAR (brightest (inside.createComponentSnapshot (inside.getLocalBounds())), 0.45 * 255, 3.0);
}

TEST (SorvelinLook, CompactIconButtonsShowOnlyTheirIconCentred)
{
    SorvelinLook look;
    TextOnlyButton button (look);
    button.button.getProperties().set ("icon", "add");
    button.button.getProperties().set ("compact", true);
    const auto image = button.createComponentSnapshot (button.getLocalBounds());

    // The 13 px icon (0.44 of 30) sits in the middle; nothing is drawn beside it.
    int left = image.getWidth(), right = -1;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getBrightness() > 0.3f)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
    EXPECT_NEAR ((left + right) / 2.0, 60.0, 2.0);
    EXPECT_LE (right - left, 16);

    // Compact without an icon shows nothing at all.
    TextOnlyButton plain (look);
    plain.button.getProperties().set ("compact", true);
    EXPECT_EQ (brightest (plain.createComponentSnapshot (plain.getLocalBounds())), 0);
}

TEST (NamedIcons, EveryIconFitsItsAreaRedoMirrorsUndoAndUnknownNamesAreEmpty)
{
    const juce::Rectangle<float> area (10.0f, 20.0f, 100.0f, 50.0f);
    for (const char* name : { "sine", "triangle", "saw", "square", "smooth", "library", "play", "spline", "normalise",
                              "save", "load", "undo", "redo", "up", "down", "prev", "next", "remove", "add", "voice",
                              "fx", "master", "tuning", "capture", "sequencer", "warning", "info", "question" })
    {
        const auto path = drawNamedIcon (name, area);
        EXPECT_FALSE (path.isEmpty()) << name;
        EXPECT_TRUE (area.expanded (11.0f).contains (path.getBounds())) << name;
    }
    EXPECT_TRUE (drawNamedIcon ("Undo", area).isEmpty());   // names are case-sensitive
    EXPECT_TRUE (drawNamedIcon ("", area).isEmpty());

    const auto undo = flattened (drawNamedIcon ("undo", area));
    const auto redo = flattened (drawNamedIcon ("redo", area));
    ASSERT_EQ (undo.size(), redo.size());
    for (size_t i = 0; i < undo.size(); ++i)
    {
        EXPECT_NEAR (redo[i].x, area.getX() + area.getRight() - undo[i].x, 0.01f);
        EXPECT_NEAR (redo[i].y, undo[i].y, 0.01f);
    }

    // "load" is "save" with the arrow head turned round: the same tray and shaft.
    const auto save = flattened (drawNamedIcon ("save", area));
    const auto load = flattened (drawNamedIcon ("load", area));
    ASSERT_EQ (save.size(), load.size());
    EXPECT_NE (save.back(), load.back());
    for (size_t i = 0; i + 3 < save.size(); ++i)
        EXPECT_EQ (save[i], load[i]);
}

// The "Exported" and "Not saved" boxes: the look draws its own icon in the corner the box
// leaves for it, level with the title and sized to the box, not the framework's large icon
// clipped by the box's edge.
TEST (SorvelinLook, AnAlertBoxDrawsItsOwnIconInsideTheBox)
{
    SorvelinLook look;
    struct Case { juce::MessageBoxIconType type; const char* title; juce::uint32 colour; };
    for (const auto& c : { Case { juce::MessageBoxIconType::InfoIcon, "Exported", 0xff59c3ff },
                           Case { juce::MessageBoxIconType::WarningIcon, "Not saved", 0xffe8833a } })
    {
        juce::AlertWindow alert (c.title, "The song was written to /home/someone/Music/Song.wav", c.type);
        alert.setLookAndFeel (&look);
        alert.addButton ("OK", 1);
        const auto image = alert.createComponentSnapshot (alert.getLocalBounds(), false, 1.0f);
        const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);

        // Just inside the outline (its round corners aside) there is only the box's own colour.
        auto near = [] (juce::Colour a, juce::Colour b, int by)
        {
            return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < by;
        };
        const auto inner = alert.getLocalBounds().reduced (2);
        int strayPixels = 0;
        for (int y = inner.getY(); y < inner.getBottom(); ++y)
            for (int x = inner.getX(); x < inner.getRight(); ++x)
            {
                const bool inBand = ! inner.reduced (4).contains (x, y);
                const bool inCorner = (x < inner.getX() + 6 || x >= inner.getRight() - 6) && (y < inner.getY() + 6 || y >= inner.getBottom() - 6);
                if (inBand && ! inCorner && ! near (image.getPixelAt (x, y), background, 12))
                    ++strayPixels;
            }
        EXPECT_EQ (strayPixels, 0) << c.title << ": something is drawn over the box's edge";

        // The icon, in the look's colour, in the column left of the text.
        juce::Rectangle<int> icon;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < 80; ++x)
                if (near (image.getPixelAt (x, y), juce::Colour (c.colour), 60))
                    icon = icon.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : icon.getUnion ({ x, y, 1, 1 });
        EXPECT_GE (icon.getWidth(), 24) << c.title;
        EXPECT_LE (icon.getWidth(), 56) << c.title;
        EXPECT_GE (icon.getY(), 24) << c.title << ": level with the title";
        EXPECT_LE (icon.getBottom(), alert.getHeight() / 2 + 30) << c.title;
        alert.setLookAndFeel (nullptr);
    }
}

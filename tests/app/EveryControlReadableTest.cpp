// Every page and panel of the main window read as a musician reads it, in the program's
// own fonts and drawing: at the default window, the smallest one and the sizes the Size
// box allows on a 1920 x 1080 screen, every choice box shows its choice, every knob is
// drawn at its size and nothing covers another control or runs off the window.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <set>
#include "app/MainComponent.h"
#include "app/MainWindowSize.h"
#include "app/UiScale.h"
#include "editors/ControlWidths.h"
#include "tests/support/ScopedHome.h"

namespace
{
juce::String describe (const juce::Component& c)
{
    juce::String text;
    if (auto* b = dynamic_cast<const juce::Button*> (&c))
        text = b->getButtonText();
    else if (auto* l = dynamic_cast<const juce::Label*> (&c))
        text = l->getText();
    else if (auto* box = dynamic_cast<const juce::ComboBox*> (&c))
        text = box->getText();
    juce::String kind (typeid (c).name());
    kind = kind.trimCharactersAtStart ("0123456789N");
    return kind.substring (0, 24) + (text.isNotEmpty() ? " \"" + text + "\"" : juce::String()) + " at "
           + c.getBounds().toString() + (c.getParentComponent() != nullptr ? " in " + c.getParentComponent()->getBounds().toString()
                                                                               : juce::String());
}

int textWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

// The room a box gives its text beside its arrow, as its look places the text.
int choiceRoom (juce::ComboBox& box)
{
    juce::Label inside;
    box.getLookAndFeel().positionComboBoxText (box, inside);
    return inside.getWidth() - inside.getBorderSize().getLeftAndRight();
}

// How wide the drawn ring of a rotary knob is, as a share of the smaller side of the place
// its look gives the knob (the slider less its text box): measured in a snapshot of it.
float ringShare (juce::Slider& knob)
{
    const auto area = knob.getLookAndFeel().getSliderLayout (knob).sliderBounds;
    if (area.isEmpty())
        return 0.0f;
    const auto image = knob.createComponentSnapshot (knob.getLocalBounds(), false, 1.0f);
    int left = area.getRight(), right = area.getX() - 1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
    return right < left ? 0.0f : (float) (right - left + 1) / (float) juce::jmin (area.getWidth(), area.getHeight());
}

// What of the shown window a user could not read or reach, one line each: a choice box
// whose chosen text (or, with `longestItems`, any item) does not fit beside its arrow, a
// knob whose ring fills less than 70% of its place, a control that overlaps one beside it
// or leaves the component it is in. `overlays` lie over the window by design (the panels
// that open over it): only their insides are checked.
struct Walk
{
    std::set<const juce::Component*> overlays;
    bool longestItems = false;
    juce::StringArray problems;

    void check (juce::Component& c)
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        {
            const auto font = box->getLookAndFeel().getComboBoxFont (*box);
            const int room = choiceRoom (*box);
            juce::StringArray texts { box->getText() };
            if (longestItems)
                for (int i = 0; i < box->getNumItems(); ++i)
                    texts.add (box->getItemText (i));
            for (const auto& text : texts)
                if (text.isNotEmpty() && textWidth (font, text) > room)
                    problems.add ("choice \"" + text + "\" needs " + juce::String (textWidth (font, text)) + " px, has "
                                  + juce::String (room) + ": " + describe (c));
        }
        if (auto* knob = dynamic_cast<juce::Slider*> (&c); knob != nullptr && knob->isRotary())
            if (const float share = ringShare (*knob); share < 0.7f)
                problems.add ("knob ring " + juce::String (juce::roundToInt (share * 100.0f)) + "% of its place: " + describe (c));

        std::vector<juce::Component*> shown;
        for (auto* child : c.getChildren())
            if (child->isVisible() && ! child->getBounds().isEmpty())
                shown.push_back (child);
        // What a viewport scrolls may be larger than its window, and a list keeps rows
        // beyond its end for scrolling.
        auto* viewport = dynamic_cast<juce::Viewport*> (c.getParentComponent());
        const bool inList = c.findParentComponentOfClass<juce::ListBox>() != nullptr;
        for (size_t i = 0; i < shown.size(); ++i)
        {
            auto* a = shown[i];
            const bool scrolled = inList || (viewport != nullptr && a == viewport->getViewedComponent());
            if (! scrolled && ! c.getLocalBounds().contains (a->getBounds()))
                problems.add ("leaves its parent: " + describe (*a));
            for (size_t j = i + 1; j < shown.size(); ++j)
                if (overlays.count (a) == 0 && overlays.count (shown[j]) == 0 && a->getBounds().intersects (shown[j]->getBounds()))
                    problems.add ("overlap: " + describe (*a) + " / " + describe (*shown[j]));
            check (*a);
        }
    }
};

// The window's sizes the test reads it at: the default, the smallest, and what the Size
// box's choices give on a 1920 x 1080 screen (its own rule of the window at each scale).
struct Size
{
    int width, height;
    bool isDefault;
};

std::vector<Size> windowSizes()
{
    std::vector<Size> sizes { { 1400, 900, true }, { 940, 680, false } };
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    for (int percent : uiScaleChoices)
    {
        if (percent <= 100 || ! uiScaleFits (percent, screen))
            continue;
        const auto atScale = uiScaleWindowBounds (juce::Rectangle<int> (0, 0, juce::roundToInt (1920 * 100.0 / percent),
                                                                         juce::roundToInt (1080 * 100.0 / percent)));
        if (std::none_of (sizes.begin(), sizes.end(), [&] (const Size& s) { return s.width == atScale.getWidth() && s.height == atScale.getHeight(); }))
            sizes.push_back ({ atScale.getWidth(), atScale.getHeight(), false });
    }
    return sizes;
}

// Each thing the window can show: a page, one of the Sequencer page's views, or a panel open.
struct Shown
{
    const char* name;
    std::function<void (MainComponent&)> show;
};

std::vector<Shown> everythingShown()
{
    using M = MainComponent;
    return {
        { "Voice", [] (M& m) { m.showPage (M::voicePage); } },
        { "Voice with a drum kit", [] (M& m)
          {
              m.showPage (M::voicePage);
              m.controls.find ("source")->comboBox->setSelectedId (3, juce::sendNotificationSync);
          } },
        { "Layer effects", [] (M& m) { m.showPage (M::layerEffectsPage); } },
        { "Master effects", [] (M& m) { m.showPage (M::masterEffectsPage); } },
        { "Tuning", [] (M& m) { m.showPage (M::tuningPage); } },
        { "Capture", [] (M& m) { m.showPage (M::capturePage); } },
        { "Sequencer", [] (M& m) { m.showPage (M::sequencerPage); } },
        { "Sequencer arrangement with lanes", [] (M& m)
          {
              m.showPage (M::sequencerPage);
              m.sequencer.toggleView();
              m.sequencer.toggleAutomation();
          } },
        { "Sequencer steps", [] (M& m)
          {
              m.showPage (M::sequencerPage);
              m.sequencer.newPatternButton.triggerClick();
              juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
              m.sequencer.toggleSteps();
          } },
        { "Mixer", [] (M& m)
          {
              m.showPage (M::sequencerPage);
              m.sequencer.mixerButton.onClick();
          } },
        { "Spool panel", [] (M& m)
          {
              m.showPage (M::layerEffectsPage);
              m.toggleSpoolPanel();
          } },
        { "Effect order panel", [] (M& m)
          {
              m.showPage (M::masterEffectsPage);
              m.showFxOrderPanel (true);
          } },
        { "Library panel", [] (M& m) { m.libraryButton.triggerClick(); } },
        { "Sounds panel", [] (M& m) { m.soundsButton.triggerClick(); } },
    };
}
} // namespace

TEST (EveryControlReadable, EveryPageAndPanelAtTheDefaultTheSmallestAndEveryScaledWindow)
{
    ScopedHome home;
    for (const auto& size : windowSizes())
        for (const auto& shown : everythingShown())
        {
            MainComponent main (false);
            main.addLayerFromList();
            main.setBounds (0, 0, size.width, size.height);
            shown.show (main);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

            Walk walk;
            walk.longestItems = size.isDefault;
            walk.overlays = { &main.cursorOverlay, &main.libraryPanel, &main.soundsPanel, &main.spoolPanel, &main.fxOrderPanel };
            walk.check (main);
            EXPECT_TRUE (walk.problems.isEmpty()) << shown.name << " at " << size.width << " x " << size.height << ":\n  "
                                                  << walk.problems.joinIntoString ("\n  ");
        }
}

// At each size the Size box's choices give the window on a 1920 x 1080 screen the page
// tabs show their texts (without their icons when both do not fit); only the smallest
// window shows their icons alone.
TEST (EveryControlReadable, ThePageTabsKeepTheirTextsAtEveryScaleTheScreenAllows)
{
    for (const auto& size : windowSizes())
    {
        MainComponent main (false);
        main.setBounds (0, 0, size.width, size.height);
        const bool smallest = size.width == mainWindowMinimumWidth && size.height == mainWindowMinimumHeight;
        for (auto& tab : main.pageTabs)
        {
            const bool iconOnly = (bool) tab.getProperties().getWithDefault ("compact", false);
            EXPECT_EQ (iconOnly, smallest) << tab.getButtonText() << " at " << size.width << " x " << size.height;
            if (! iconOnly)
                EXPECT_GE (tab.getWidth(), neededWidth (tab, tab.getHeight())) << tab.getButtonText() << " at " << size.width;
        }
        EXPECT_LE (main.pageTabs.back().getRight(), main.resetPageButton.getX()) << size.width;
    }
}

// A choice box keeps room for a longer choice when its items change (a layer named at
// length, heard by a compressor); where the window has no room for it, the box's tooltip
// starts with the whole choice.
TEST (EveryControlReadable, ALongChoiceGetsItsRoomOrTheTooltipGivesItWhole)
{
    const juce::String name = "Warm pad with a long tail";
    for (const auto& size : { Size { 1400, 900, true }, Size { 940, 680, false } })
    {
        MainComponent main (false);
        main.setBounds (0, 0, size.width, size.height);
        main.engine.layer (main.currentLayer).name = name;
        main.refreshLayerList();
        main.showPage (MainComponent::layerEffectsPage);
        auto& box = *main.controls.find ("comp_sidechain")->comboBox;
        box.setSelectedId (main.currentLayer + 2, juce::dontSendNotification);
        ASSERT_EQ (box.getText(), name);
        const auto tip = ChoiceTooltipWindow::tipWithWholeChoice (box);
        if (size.isDefault)
        {
            EXPECT_GE (choiceRoom (box), textWidth (box.getLookAndFeel().getComboBoxFont (box), name));
            EXPECT_EQ (tip, box.getTooltip()) << "shown whole, the box keeps its own tip";
        }
        else
        {
            EXPECT_LT (choiceRoom (box), textWidth (box.getLookAndFeel().getComboBoxFont (box), name));
            EXPECT_TRUE (tip.startsWith (name + "\n")) << tip;
            EXPECT_TRUE (tip.endsWith (box.getTooltip()));
        }
    }
}

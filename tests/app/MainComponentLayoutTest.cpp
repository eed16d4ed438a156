// The main window's layout read back from its children's bounds after setBounds, its
// page switching, and its painting read back by pixels.
#include <gtest/gtest.h>
#include "app/MainComponent.h"

namespace
{
// A group of knobs on a page, as the page builders make them.
KnobGroup& addGroup (MainComponent& main, int page, int row, const juce::String& name, int knobs)
{
    auto& group = main.controls.addGroupHeading (page, row, name);
    // The index is appended to the group's name, so three knobs in "OSC" become OSC0, OSC1 and
    // OSC2 and stay distinct.
    for (int k = 0; k < knobs; ++k)
        main.controls.makeKnob (group, name + juce::String (k), name + juce::String (k), 0.0, 1.0, 0.01);
    return group;
}

bool overlap (const juce::Rectangle<int>& a, const juce::Rectangle<int>& b)
{
    // Sharing an edge is no overlap: one rectangle ending at x 10 and another starting at x 10
    // pass. The empty checks let a part that was squeezed to zero height sit anywhere without
    // counting as a clash.
    return a.intersects (b) && ! a.isEmpty() && ! b.isEmpty();
}
} // namespace

TEST (MainComponentLayout, ColumnsAndHeaderFollowTheWindowWidth)
{
    MainComponent main (false);
    struct Case { int width, layerColumn, masterColumn, fileButton; };
    // The expected columns come to 16% and 18% of the window width in whole pixels, held at 220
    // and 250. At 1100 that gives 176 and 198, while 1400 would give 224 and 252 and so stops at
    // both limits. The file buttons grow in steps instead: 108 for the widths up to 1100, 116 at
    // 1200 and 1400, 140 at 1600 and above.
    const Case cases[] = { { 940, 150, 169, 108 }, { 1400, 220, 250, 116 }, { 1100, 176, 198, 108 },
                           { 1200, 192, 216, 116 }, { 1600, 220, 250, 140 }, { 3840, 220, 250, 140 } };
    for (const auto& c : cases)
    {
        main.setBounds (0, 0, c.width, c.width >= 3840 ? 2160 : 680);
        // The columns are inset by 6 px inside their share of the window, which starts 10 px in.
        EXPECT_EQ (main.layersLabel.getX(), 16) << c.width;
        EXPECT_EQ (main.addLayerButton.getWidth(), c.layerColumn - 12) << c.width;
        EXPECT_EQ (main.masterMeter.getRight(), c.width - 16) << c.width;
        // The scope ends 50 px left of the meter's right edge. In a window 1400 wide that is x
        // 1334 for the scope against 1384 for the meter.
        EXPECT_EQ (main.masterScope.getRight(), c.width - 16 - 44 - 6) << c.width;
        EXPECT_EQ (main.masterLabel.getX(), c.width - 10 - c.masterColumn + 6) << c.width;
        for (auto* b : { &main.audioMidiButton, &main.saveButton, &main.openButton })
            EXPECT_EQ (b->getWidth(), c.fileButton) << c.width;
        EXPECT_EQ (main.saveButton.getX(), main.audioMidiButton.getRight() + 6);
        EXPECT_EQ (main.uiScaleBox.getRight(), c.width - 10);

        // The page area runs between the columns, 14 px from each.
        EXPECT_EQ (main.layout.pageArea.getX(), 10 + c.layerColumn + 14) << c.width;
        EXPECT_EQ (main.waveEditor.getBounds(), main.layout.waveEditor) << c.width;
        // At 1400 the page area therefore runs from 10 + 220 + 14 = 244 to 1400 - 10 - 250 - 14 =
        // 1126, which leaves 882 px for the page.
        EXPECT_EQ (main.layout.pageArea.getRight(), c.width - 10 - c.masterColumn - 14) << c.width;
        EXPECT_EQ (main.keyboard.getBottom(), main.getHeight() - 10);
        EXPECT_EQ (main.keyboard.getHeight(), 110);
        // The strip starts at x 96 at each width tested; unlike the columns, the room to its left
        // does not scale with the window.
        EXPECT_EQ (main.keyboard.getX(), 10 + 40 + 40 + 6);
    }

    // The hold toggle says less when the header has little room.
    main.setBounds (0, 0, 940, 680);
    EXPECT_EQ (main.holdToggle.getButtonText(), "Hold");
    EXPECT_FALSE (main.holdLabel.isVisible());
    main.setBounds (0, 0, 1920, 1000);
    EXPECT_EQ (main.holdToggle.getButtonText(), "Hold frequency");
    EXPECT_EQ (main.holdToggle.getWidth(), 150);
    EXPECT_TRUE (main.holdLabel.isVisible());
    EXPECT_EQ (main.holdSlider.getWidth(), 280);
}

TEST (MainComponentLayout, AShortLayerColumnShrinksItsRowsAndKeepsItsButtons)
{
    MainComponent main (false);
    // Heights from the smallest window up: the 16 rows share what the buttons leave.
    struct Case { int width, height, nameHeight; };
    // Extra height is divided by 16 rows and goes to the name buttons, as the meters stay at 4 px.
    // From 720 to 800 there are 80 px more, 5 for each row, so the names go from 17 to 22. They
    // stop at 28, which is why 900 and 1080 give the same height.
    const Case cases[] = { { 940, 680, 15 }, { 1280, 720, 17 }, { 1280, 800, 22 }, { 1400, 900, 28 }, { 1920, 1080, 28 } };
    for (const auto& c : cases)
    {
        main.setBounds (0, 0, c.width, c.height);
        // Collects four parts for each of the 16 rows and the three buttons, 67 rectangles, so
        // that the loops below can compare each pair once.
        std::vector<juce::Rectangle<int>> placed;
        for (auto& row : main.layerRowControls)
        {
            EXPECT_EQ (row.name.getHeight(), c.nameHeight) << c.height;
            EXPECT_EQ (row.meter.getHeight(), 4) << c.height;
            for (auto* b : std::initializer_list<juce::Component*> { &row.name, &row.mute, &row.solo, &row.meter })
                placed.push_back (b->getBounds());
        }
        for (auto* b : std::initializer_list<juce::Component*> { &main.addLayerButton, &main.duplicateButton, &main.removeButton })
        {
            EXPECT_EQ (b->getHeight(), 26) << c.height;
            EXPECT_LE (b->getBottom(), main.keyboard.getY()) << c.height;
            placed.push_back (b->getBounds());
        }
        // The gap is 4 px below the last meter and 6 more before the buttons. The painting test
        // samples the column's panel inside this 10 px strip.
        EXPECT_EQ (main.addLayerButton.getY(), main.layerRowControls[15].meter.getBottom() + 4 + 6) << c.height;
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                EXPECT_FALSE (overlap (placed[i], placed[j])) << placed[i].toString() << " / " << placed[j].toString();
    }
    // Still at the last case, 1920 wide: "Add layer" is 220 - 12 = 208 px, so this button is 104 -
    // 2 = 102. Two buttons of that width side by side leave 4 px between them.
    EXPECT_EQ (main.duplicateButton.getWidth(), (main.addLayerButton.getWidth()) / 2 - 2);

    // A column too short even for the smallest rows still gives the buttons their room;
    // the last rows get none.
    main.setBounds (0, 0, 940, 560);
    EXPECT_EQ (main.addLayerButton.getHeight(), 26);
    EXPECT_EQ (main.layerRowControls[0].name.getHeight(), 12);
    EXPECT_EQ (main.layerRowControls[15].name.getHeight(), 0);
}

TEST (MainComponentLayout, AThirdKnobRowRelaysTheWindowWhenThePageChanges)
{
    MainComponent main (false);
    // The groups have to exist before showPage, since the layout read below is the one made by
    // that page change. Row numbers start at 0, so the group in row 2 is what gives page 1 a third
    // row.
    addGroup (main, 1, 0, "OSC", 3);
    addGroup (main, 1, 0, "FILTER", 2);
    addGroup (main, 1, 1, "ENV", 4);
    addGroup (main, 1, 2, "LFO", 2);
    addGroup (main, 3, 0, "TUNE", 1);
    main.showPage (MainComponent::layerEffectsPage);
    // These are asserts because the pixel figures below hold only for these kinds: page 1 with
    // three knob rows, the others with two.
    ASSERT_EQ (main.pageKind (1), 3);
    ASSERT_EQ (main.pageKind (0), 2);
    ASSERT_EQ (main.pageKind (3), 2);
    EXPECT_EQ (main.pageKind (7), 2);

    // Kind 3: three rows of 104 px with 8 px between them, at the bottom of the page.
    EXPECT_EQ (main.layout.knobArea.getHeight(), 328);
    auto& osc = *main.controls.rowsOfPage (1)[0][0];
    auto& filter = *main.controls.rowsOfPage (1)[0][1];
    EXPECT_EQ (osc.heading.getY(), main.layout.knobArea.getY());
    EXPECT_EQ (osc.heading.getHeight(), 20);
    EXPECT_EQ (osc.controls[0]->label.getHeight(), 16);
    EXPECT_EQ (osc.controls[0]->slider->getWidth(), 64);
    EXPECT_EQ (osc.controls[0]->slider->getBottom(), main.layout.knobArea.getY() + 104);
    EXPECT_EQ (filter.heading.getX(), osc.heading.getRight() + 14);
    // Rows repeat every 104 + 8 = 112 px, so the third starts 224 px down and ends at 224 + 104 =
    // 328, exactly the height of the knob area.
    EXPECT_EQ (main.controls.rowsOfPage (1)[2][0]->heading.getY(), main.layout.knobArea.getY() + 2 * 112);
    // Copied now, because the next page change resizes the scope and the old height is needed for
    // the comparison.
    const auto scopeOnKind3 = main.layerScopeBefore.getBounds();

    // To a kind-2 page: the knob area shrinks to 216 px and the upper area grows.
    main.showPage (MainComponent::tuningPage);
    // Two rows of 104 px and one gap of 8 make 216, so 112 px go back to the upper area.
    EXPECT_EQ (main.layout.knobArea.getHeight(), 216);
    EXPECT_GT (main.layerScopeBefore.getHeight(), scopeOnKind3.getHeight());
    EXPECT_FALSE (osc.heading.isVisible());
    EXPECT_TRUE (main.controls.rowsOfPage (3)[0][0]->heading.isVisible());

    // Between two kind-2 pages nothing is laid out again.
    const juce::Rectangle<int> moved (5, 5, 50, 50);
    // A place no layout would choose serves as a marker: if it survives a page change, no layout
    // ran, and once it is overwritten, one did.
    main.layerMeter.setBounds (moved);
    main.showPage (MainComponent::capturePage);
    EXPECT_EQ (main.layerMeter.getBounds(), moved);
    main.showPage (MainComponent::layerEffectsPage);
    EXPECT_NE (main.layerMeter.getBounds(), moved);
    EXPECT_TRUE (osc.controls[0]->slider->isVisible());
}

TEST (MainComponentLayout, PagesShowTheirOwnControls)
{
    MainComponent main (false);
    main.setBounds (0, 0, 1400, 900);
    for (int n = 0; n < MainComponent::numPages; ++n)
    {
        main.showPage (n);
        EXPECT_EQ (main.page, n);
        // Checking each tab against the page shown proves that exactly one is lit, not just that
        // the new one is.
        for (int i = 0; i < MainComponent::numPages; ++i)
            EXPECT_EQ (main.pageTabs[(size_t) i].getToggleState(), i == n);
        EXPECT_EQ (main.resetPageButton.isVisible(), n <= 2) << n;
        // Page 3 is the tuning page, where a key press picks the key for retuning instead of
        // playing it.
        EXPECT_EQ (main.keyboard.pickMode, n == 3) << n;
        for (auto* c : std::initializer_list<juce::Component*> { &main.layerScopeBefore, &main.layerScopeAfter, &main.layerMeter,
                                                                 &main.waveTools[0], &main.waveTools[8], &main.frameLabel,
                                                                 &main.waveEditor })
            EXPECT_EQ (c->isVisible(), n != 5) << n;
        EXPECT_TRUE (main.masterScope.isVisible());
    }

    // A tab click shows its page.
    main.pageTabs[4].triggerClick();
    // triggerClick only posts the click as a message, so the page stays as it was until the
    // message loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (main.page, 4);
}

TEST (MainComponentLayout, ButtonRowsShrinkToTheirIconsAndMeasureAnEmptyFrameLabelInFull)
{
    MainComponent main (false);
    juce::Label empty, full { {}, "Frame 32 of 32" };
    // An empty label is measured as if it held this longest text, so a row laid out before the
    // text is set still has room for it.
    EXPECT_EQ (buttonRowItemWidth (empty, false), buttonRowItemWidth (full, false));
    const int textWidth = (int) std::ceil (juce::Font (13.5f).getStringWidthFloat ("Frame 32 of 32"));
    EXPECT_EQ (buttonRowItemWidth (full, false), textWidth + 22);

    juce::TextButton icon ("Sine"), tiny ("+");
    icon.getProperties().set ("icon", "sine");
    EXPECT_EQ (buttonRowItemWidth (icon, true), 30);
    EXPECT_EQ (buttonRowItemWidth (icon, false),
               (int) std::ceil (juce::Font (13.5f).getStringWidthFloat ("Sine")) + 40);
    // A short text does not shrink the button below a width that is easy to hit: "+" gets 26 px.
    EXPECT_EQ (buttonRowItemWidth (tiny, false), 26);

    // The wave tools turn compact on a narrow page and back when it is wide again.
    main.setBounds (0, 0, 940, 680);
    // A property that was never set reads as false after the cast, so this line needs the layout
    // to have set it, while the check on the wide window would also accept a button without it.
    EXPECT_TRUE ((bool) main.waveTools[0].getProperties()["compact"]);
    EXPECT_EQ (main.waveTools[0].getWidth(), 30);
    EXPECT_EQ (main.waveTools[1].getX(), main.waveTools[0].getRight() + 3);
    // Items are 3 px apart and a new group adds 13, so the first group ends with tool 3 and tool 4
    // starts 16 px after it.
    EXPECT_EQ (main.waveTools[4].getX(), main.waveTools[3].getRight() + 3 + 13);
    main.setBounds (0, 0, 3840, 2160);
    EXPECT_FALSE ((bool) main.waveTools[0].getProperties()["compact"]);
    EXPECT_EQ (main.waveTools[0].getWidth(), buttonRowItemWidth (main.waveTools[0], false));

    const ButtonRowGroups groups { { &icon, &tiny }, { &full } };
    // Each item is followed by 3 px and each group by 13, the last ones included, and a label
    // counts 4 px less than its item width. With the icon button at i and the label at w, the sum
    // is i + w + 57.
    EXPECT_EQ (buttonRowWidth (groups), buttonRowItemWidth (icon, false) + 3 + 26 + 3 + 13 + buttonRowItemWidth (full, false) - 4 + 3 + 13);
}

TEST (MainComponentLayout, PaintsPanelsBehindTheColumnsAndTheKnobGroups)
{
    MainComponent main (false);
    main.showPage (0);
    // Changing to a page of the same kind does not lay the window out, so the layout is forced
    // here before the bounds are used to choose pixels.
    main.resized();
    const auto image = main.createComponentSnapshot (main.getLocalBounds());

    // This point lies in the 10 px margin around the columns, so it shows the plain window
    // background.
    EXPECT_EQ (image.getPixelAt (3, 3).getARGB(), 0xff1c1f25);
    // Between the layer rows and "Add layer": the column's panel.
    EXPECT_EQ (image.getPixelAt (main.addLayerButton.getX() + 5, main.addLayerButton.getY() - 3).getARGB(), 0xff23272e);
    // Just outside the master scope, inside its panel.
    EXPECT_EQ (image.getPixelAt (main.masterScope.getX() - 3, main.masterScope.getBottom() + 2).getARGB(), 0xff23272e);
    // Beside the first knob group's heading: the group's lighter panel.
    auto& heading = main.controls.rowsOfPage (0)[0][0]->heading;
    EXPECT_EQ (image.getPixelAt (heading.getX() - 2, heading.getY() + 10).getARGB(), 0xff2d3137);
}

TEST (MainComponentLayout, ScopesAndMetersShowWhatTheEngineRenders)
{
    MainComponent main (false);
    main.setBounds (0, 0, 1400, 900);
    main.prepareToPlay (512, 48000.0);
    juce::AudioBuffer<float> buffer (2, 512);
    // One block is 512 samples, about 10.7 ms at 48000 Hz. The views change only when
    // refreshLiveViews is called, so blocks have to be rendered first.
    const auto renderBlocks = [&] (int count)
    {
        for (int b = 0; b < count; ++b)
        {
            buffer.clear();
            main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
        }
    };

    // Off the centre line, in the scope's trace green: the trace shows sound.
    const auto traceAwayFromCentre = [] (Scope& scope)
    {
        const auto image = scope.createComponentSnapshot (scope.getLocalBounds());
        int count = 0;
        // Skips a 2 px border and the nine rows around the middle, where a silent trace lies: in
        // an image 100 px high, rows 46 to 54.
        for (int y = 2; y < image.getHeight() - 2; ++y)
            if (std::abs (y - image.getHeight() / 2) > 4)
                for (int x = 2; x < image.getWidth() - 2; ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    // Strong green with limited red picks out the trace; light grey or white text
                    // has as much red as green and is not counted.
                    count += c.getGreen() > 150 && c.getRed() < 160 ? 1 : 0;
                }
        return count;
    };

    renderBlocks (4);
    main.refreshLiveViews();
    // Four silent blocks come first, so that the readings after the note can only be due to the
    // note.
    EXPECT_EQ (main.layerMeter.holdText(), "-inf");
    EXPECT_EQ (traceAwayFromCentre (main.masterScope), 0);

    main.keyboardState.noteOn (1, 57, 0.8f);
    renderBlocks (8);
    main.refreshLiveViews();
    EXPECT_GT (main.layerMeter.peakDb, -40.0f);
    EXPECT_GT (main.masterMeter.peakDb, -40.0f);
    EXPECT_GT (main.layerRowControls[0].meter.peakDb, -40.0f);
    for (auto* scope : { &main.layerScopeBefore, &main.layerScopeAfter, &main.preMasterScope, &main.masterScope })
        EXPECT_GT (traceAwayFromCentre (*scope), 50) << scope->label;

    // Once the note ends the hold falls half a decibel a tick.
    main.keyboardState.noteOff (1, 57, 0.0f);
    // Four ticks at half a decibel should lower the hold by about 2 dB, for example from -10 to
    // -12. The check asks for more than 1 dB, which leaves some slack.
    const float hold = main.masterMeter.holdDb;
    for (int tick = 0; tick < 4; ++tick)
    {
        renderBlocks (3);
        main.refreshLiveViews();
    }
    EXPECT_LT (main.masterMeter.holdDb, hold - 1.0f);
}

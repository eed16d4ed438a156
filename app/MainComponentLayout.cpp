// Where everything of the main window goes, its background panels, and page switching.
#include "app/MainComponent.h"
#include <algorithm>
#include <map>
#include "editors/ControlWidths.h"
#include "panels/PanelColours.h"

namespace
{
const juce::Colour windowColour = PanelColours::background;
const juce::Colour panelColour (0xff23272e);

// Every size below is in logical pixels; a size taken off a rectangle takes what is left
// when less is left (the framework's remove-from calls already do).
constexpr int knobRowHeight = 104;
constexpr int knobRowGap = 8;
constexpr int knobGroupGap = 14;
constexpr int largestKnob = 64;
// Knobs narrower than this would draw under 20 px across; choice boxes give up their
// extra width first.
constexpr int smallestKnob = 22;
constexpr int choiceHeight = 24;
constexpr int choiceInset = 3;
constexpr int lowerPageHeight = 216;
constexpr int layerRowFullPitch = 38;      // a 34 px row and its 4 px gap
constexpr int layerRowMinimumPitch = 22;

// The smallest rectangle holding every component's bounds. A component squeezed to no
// height or width still counts by its position, so a panel reaches down to a button that a
// short column left without room.
juce::Rectangle<int> enclose (juce::Rectangle<int> area, juce::Rectangle<int> more)
{
    return juce::Rectangle<int>::leftTopRightBottom (juce::jmin (area.getX(), more.getX()), juce::jmin (area.getY(), more.getY()),
                                                     juce::jmax (area.getRight(), more.getRight()),
                                                     juce::jmax (area.getBottom(), more.getBottom()));
}

juce::Rectangle<int> unionOf (std::initializer_list<juce::Component*> components)
{
    auto area = (*components.begin())->getBounds();
    for (auto* c : components)
        area = enclose (area, c->getBounds());
    return area;
}

// The width that each of the four effects header boxes gets, from the right: what is
// left after the boxes to its right, up to its own size.
int headerBoxWidth (int headerWidth, int before, int size)
{
    return juce::jlimit (0, size, headerWidth - before);
}
} // namespace

int MainComponent::pageKind (int n) const noexcept
{
    if (n < 0 || n >= numPages)
        return 2;
    return controls.rowsOfPage (n)[2].empty() ? 2 : 3;
}

ButtonRowGroups MainComponent::waveToolRow()
{
    return { { &waveTools[0], &waveTools[1], &waveTools[2], &waveTools[3] },
             { &waveTools[4], &waveTools[5], &waveTools[6] },
             { &waveTools[7], &waveTools[8] },
             { &previousFrameButton, &frameLabel, &nextFrameButton, &addFrameButton, &removeFrameButton } };
}

void MainComponent::resized()
{
    const int width = getWidth();
    auto area = getLocalBounds().reduced (10);

    // The header row.
    auto header = area.removeFromTop (28);
    const int headerWidth = header.getWidth();
    newButton.setBounds (header.removeFromLeft (52));
    header.removeFromLeft (6);
    const int fileButtonWidth = headerWidth < 1100 ? 108 : headerWidth < 1500 ? 116 : 140;
    for (auto* b : { &audioMidiButton, &saveButton, &openButton })
    {
        b->setBounds (header.removeFromLeft (fileButtonWidth));
        header.removeFromLeft (6);
    }
    libraryButton.setBounds (header.removeFromLeft (90));
    header.removeFromLeft (6);
    soundsButton.setBounds (header.removeFromLeft (90));
    header.removeFromLeft (6);
    soundUndoButton.setBounds (header.removeFromLeft (30));
    header.removeFromLeft (3);
    soundRedoButton.setBounds (header.removeFromLeft (30));
    header.removeFromLeft (8);

    uiScaleBox.setBounds (header.removeFromRight (80));
    uiScaleLabel.setBounds (header.removeFromRight (40));
    header.removeFromRight (6);
    loadLabel.setBounds (header.removeFromRight (86));
    header.removeFromRight (6);

    holdToggle.setBounds (header.removeFromRight (header.getWidth() < 520 ? 70 : 150));
    holdToggle.setButtonText (header.getWidth() < 450 ? "Hold" : "Hold frequency");
    header.removeFromRight (10);
    const int left = header.getWidth();
    const int gap = left < 300 ? 0 : juce::jmin (left - 160, 150);
    header.removeFromLeft (gap);
    holdLabel.setVisible (gap > 0);
    holdSlider.setBounds (header.removeFromLeft (juce::jmin (header.getWidth(), 280)).reduced (0, 1));

    area.removeFromTop (12);

    // The keyboard strip with its two wheels.
    auto strip = area.removeFromBottom (110);
    auto bend = strip.removeFromLeft (40);
    bendLabel.setBounds (bend.removeFromBottom (16));
    bendSlider.setBounds (bend);
    auto mod = strip.removeFromLeft (40);
    modLabel.setBounds (mod.removeFromBottom (16));
    modSlider.setBounds (mod);
    strip.removeFromLeft (6);
    keyboard.setBounds (strip);
    area.removeFromBottom (10);

    // The layer column: the heading, the 16 rows, "Add layer", then Duplicate and Remove.
    // On a short window the rows shrink (down to 22 px a row with its gap) so that the
    // buttons always keep their room below them; a column shorter still fills the rows from
    // the top and the last rows get none.
    auto column = area.removeFromLeft (juce::jlimit (150, 220, width * 16 / 100)).reduced (6);
    auto top = column.removeFromTop (20);
    layerDownButton.setBounds (top.removeFromRight (24));
    top.removeFromRight (3);
    layerUpButton.setBounds (top.removeFromRight (24));
    layersLabel.setBounds (top);
    constexpr int buttonsHeight = 6 + 26 + 4 + 26;
    const int rowsRoom = juce::jmax (0, column.getHeight() - buttonsHeight);
    const int rowPitch = juce::jlimit (layerRowMinimumPitch, layerRowFullPitch, rowsRoom / (int) layerRowControls.size());
    auto rowsArea = column.removeFromTop (juce::jmin (rowsRoom, rowPitch * (int) layerRowControls.size()));
    for (auto& row : layerRowControls)
    {
        auto place = rowsArea.removeFromTop (rowPitch - 4);
        rowsArea.removeFromTop (4);
        auto meterPlace = place.removeFromBottom (4);
        place.removeFromBottom (2);
        row.solo.setBounds (place.removeFromRight (26));
        place.removeFromRight (2);
        row.mute.setBounds (place.removeFromRight (26));
        place.removeFromRight (4);
        row.name.setBounds (place);
        row.meter.setBounds (meterPlace.withWidth (place.getWidth()));
    }
    column.removeFromTop (6);
    addLayerButton.setBounds (column.removeFromTop (26));
    column.removeFromTop (4);
    auto lastRow = column.removeFromTop (26);
    duplicateButton.setBounds (lastRow.removeFromLeft (lastRow.getWidth() / 2 - 2));
    lastRow.removeFromLeft (4);
    removeButton.setBounds (lastRow);
    area.removeFromLeft (14);

    // The master column.
    auto master = area.removeFromRight (juce::jlimit (150, 250, width * 18 / 100)).reduced (6);
    auto masterRow = master.removeFromTop (24);
    masterLabel.setBounds (masterRow.removeFromLeft (50));
    masterSlider.setBounds (masterRow);
    master.removeFromTop (6);
    masterMeter.setBounds (master.removeFromRight (44));
    master.removeFromRight (6);
    preMasterScope.setBounds (master.removeFromTop (master.getHeight() / 2 - 3));
    master.removeFromTop (6);
    masterScope.setBounds (master);
    area.removeFromRight (14);

    // The tab row.
    auto tabs = area.removeFromTop (24);
    layerNameLabel.setBounds (tabs.removeFromLeft (juce::jmin (tabs.getWidth() / 6, 140)));
    resetPageButton.setBounds (tabs.removeFromRight (90));
    tabs.removeFromRight (6);
    layoutButtonRowKeepingTexts (tabs, { { &pageTabs[0], &pageTabs[1], &pageTabs[2], &pageTabs[3], &pageTabs[4], &pageTabs[5] } });
    // The MIDI link status takes what the tabs leave of the row, up to 86 px at its right.
    auto linkRoom = tabs.withLeft (juce::jmin (tabs.getRight(), pageTabs[5].getRight() + 6));
    linkStatusLabel.setBounds (linkRoom.removeFromRight (juce::jmin (86, linkRoom.getWidth())));

    // The page area: knob rows at the bottom, the effects header above them, the rest on top.
    auto pageArea = area.withTrimmedTop (6);
    const int kind = pageKind (page);
    auto rest = pageArea;
    const auto knobArea = rest.removeFromBottom (juce::jmin (pageArea.getHeight(), 112 * kind - 8));
    rest.removeFromBottom (4);
    const auto headerRow = rest.removeFromBottom (26);
    rest.removeFromBottom (4);
    const auto upper = rest;
    layout.pageArea = pageArea;
    layout.knobArea = knobArea;
    layout.effectsHeader = headerRow;
    layout.upperArea = upper;

    layoutKnobGroups (knobArea, pageArea.getWidth());

    // The upper area: wave tools, then the wave editor, the layer's scopes and its meter.
    auto u = upper;
    auto toolRow = u.removeFromTop (juce::jmin (28, u.getHeight()));
    layoutButtonRow (toolRow, waveToolRow());
    u.removeFromTop (6);
    layerMeter.setBounds (u.removeFromRight (44));
    u.removeFromRight (6);
    const auto meterRight = layerMeter.getRight();
    const int b = u.getWidth();
    layout.waveEditor = u.removeFromLeft (juce::jmin (b, (b - 8) / 2));
    waveEditor.setBounds (layout.waveEditor);
    u.removeFromLeft (8);
    const int h = u.getHeight();
    layerScopeBefore.setBounds (u.removeFromTop (juce::jmin (h, h / 2 - 3)));
    u.removeFromTop (6);
    layerScopeAfter.setBounds (u);
    layout.drumKitEditor = layout.waveEditor.withTop (upper.getY()).withBottom (layout.waveEditor.getBottom());
    drumKitEditor.setBounds (layout.drumKitEditor);

    // The effects header row's right end.
    auto headerBoxes = headerRow;
    const int hw = headerRow.getWidth();
    spoolButton.setBounds (headerBoxes.removeFromRight (juce::jmin (hw, 170)).reduced (3));
    busSelector.setBounds (headerBoxes.removeFromRight (headerBoxWidth (hw, 170, 160)).reduced (3, 2));
    orderButton.setBounds (headerBoxes.removeFromRight (headerBoxWidth (hw, 330, 100)).reduced (3));
    pluginsButton.setBounds (headerBoxes.removeFromRight (headerBoxWidth (hw, 430, 110)).reduced (3));
    effectsHeader.setBounds (headerBoxes);

    layout.effectPanels = juce::Rectangle<int>::leftTopRightBottom (layout.waveEditor.getX(), upper.getY(), meterRight,
                                                                    juce::jmax (upper.getY(), headerRow.getY() - 4));
    spoolPanel.setBounds (layout.effectPanels);
    fxOrderPanel.setBounds (layout.effectPanels);
    sequencer.setBounds (pageArea);
    layout.lowerPages = pageArea.withTop (juce::jmax (pageArea.getY(), pageArea.getBottom() - lowerPageHeight));
    tuningPageView.setBounds (layout.lowerPages);
    capturePageView.setBounds (layout.lowerPages);

    // Panels over the window.
    layout.libraryPanel = { 0, 44, width, juce::jmax (0, getHeight() - 44) };
    layout.soundsPanel = juce::Rectangle<int>::leftTopRightBottom (masterLabel.getX() - 6, 44, width - 4,
                                                                   juce::jmax (44, keyboard.getY() - 6));
    cursorOverlay.setBounds (getLocalBounds());

    repaint();
}

void MainComponent::layoutKnobGroups (juce::Rectangle<int> knobArea, int pageWidth)
{
    for (int n = 0; n < numPages; ++n)
    {
        const auto& rows = controls.rowsOfPage (n);
        int mostGroups = 0;
        float heaviest = 0.0f;
        for (const auto& row : rows)
        {
            mostGroups = juce::jmax (mostGroups, (int) row.size());
            float weight = 0.0f;
            for (const auto* group : row)
                weight += group->rowWeight();
            heaviest = juce::jmax (heaviest, weight);
        }
        int knob = heaviest > 0.0f
                       ? juce::jmin (largestKnob, (int) ((float) (pageWidth - knobGroupGap * (mostGroups - 1)) / heaviest))
                       : largestKnob;

        // A choice box is as wide as its longest item needs in its look's fonts: the knobs of
        // the page give up width for it, down to the smallest knob, as far as the box is no
        // wider than at the largest knobs; beyond that (a long layer name) it takes what
        // its row has to spare.
        std::map<const ControlBinding*, int> choiceNeeds;
        for (const auto& row : rows)
            for (const auto* group : row)
                for (const auto* binding : group->controls)
                    if (binding->comboBox != nullptr)
                        choiceNeeds[binding] = neededWidth (*binding->comboBox, choiceHeight) + 2 * choiceInset;
        auto widthOf = [&] (const ControlBinding& binding, int k)
        {
            const int share = binding.widthFor (k);
            return binding.comboBox != nullptr ? juce::jmax (share, juce::jmin (choiceNeeds[&binding], binding.widthFor (largestKnob)))
                                               : share;
        };
        auto rowWidth = [&] (const std::vector<KnobGroup*>& row, int k)
        {
            int total = knobGroupGap * juce::jmax (0, (int) row.size() - 1);
            for (const auto* group : row)
                for (const auto* binding : group->controls)
                    total += widthOf (*binding, k);
            return total;
        };
        auto rowsFit = [&] (int k)
        {
            return std::all_of (rows.begin(), rows.end(), [&] (const auto& row) { return rowWidth (row, k) <= pageWidth; });
        };
        while (knob > smallestKnob && ! rowsFit (knob))
            --knob;

        auto rowsArea = knobArea;
        for (const auto& row : rows)
        {
            // A row too wide even with the smallest knobs takes the excess from its choice
            // boxes, down to their knob share; what is still too wide is cut at the end. A
            // row with room to spare gives it to the boxes that need more.
            std::map<const ControlBinding*, int> widths;
            int excess = rowWidth (row, knob) - pageWidth;
            for (const auto* group : row)
                for (const auto* binding : group->controls)
                {
                    int width = widthOf (*binding, knob);
                    if (binding->comboBox != nullptr)
                    {
                        const int given = excess > 0 ? juce::jmin (excess, width - binding->widthFor (knob))
                                                     : -juce::jmin (-excess, juce::jmax (0, choiceNeeds[binding] - width));
                        width -= given;
                        excess -= given;
                    }
                    widths[binding] = width;
                }

            auto rowArea = rowsArea.removeFromTop (juce::jmin (knobRowHeight, rowsArea.getHeight()));
            rowsArea.removeFromTop (knobRowGap);
            for (auto* group : row)
            {
                int groupWidth = 0;
                for (const auto* binding : group->controls)
                    groupWidth += widths[binding];
                auto groupArea = rowArea.removeFromLeft (groupWidth);
                rowArea.removeFromLeft (knobGroupGap);

                group->headingComponent().setBounds (groupArea.removeFromTop (20));
                for (auto* binding : group->controls)
                {
                    auto place = groupArea.removeFromLeft (widths[binding]);
                    binding->label.setBounds (place.removeFromTop (16));
                    if (auto* control = binding->control())
                        control->setBounds (binding->comboBox != nullptr
                                                ? place.withHeight (juce::jmin (choiceHeight, place.getHeight())).reduced (choiceInset, 0)
                                                : place);
                }
            }
        }
    }
}

void MainComponent::choiceTextsChanged()
{
    if (layout.pageArea.isEmpty())
        return;   // not laid out yet
    std::vector<juce::Rectangle<int>> before;
    for (const auto& binding : controls.bindings())
        if (binding->comboBox != nullptr)
            before.push_back (binding->comboBox->getBounds());
    layoutKnobGroups (layout.knobArea, layout.pageArea.getWidth());
    size_t i = 0;
    for (const auto& binding : controls.bindings())
        if (binding->comboBox != nullptr && binding->comboBox->getBounds() != before[i++])
        {
            repaint();
            return;
        }
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (windowColour);

    g.setColour (panelColour);
    g.fillRoundedRectangle (unionOf ({ &layersLabel, &removeButton }).expanded (6).toFloat(), 6.0f);
    g.fillRoundedRectangle (unionOf ({ &masterScope, &masterLabel, &masterMeter }).expanded (6).toFloat(), 6.0f);

    g.setColour (panelColour.brighter (0.05f));
    for (const auto& group : controls.groups())
    {
        if (group->page != page || group->controls.empty())
            continue;
        auto area = group->headingComponent().getBounds();
        for (const auto* binding : group->controls)
        {
            area = enclose (area, binding->label.getBounds());
            if (auto* control = binding->control())
                area = enclose (area, control->getBounds());
        }
        g.fillRoundedRectangle (area.expanded (4, 3).toFloat(), 5.0f);
    }
}

std::vector<juce::Component*> MainComponent::tuningPageComponents() { return { &tuningPageView }; }
std::vector<juce::Component*> MainComponent::capturePageComponents() { return { &capturePageView }; }
std::vector<juce::Component*> MainComponent::sequencerPageComponents() { return { &sequencer }; }

void MainComponent::showPage (int n)
{
    const int oldKind = pageKind (page);
    const int newKind = pageKind (n);
    page = n;

    for (auto* c : tuningPageComponents())
        c->setVisible (n == tuningPage);
    for (auto* c : capturePageComponents())
        c->setVisible (n == capturePage);
    for (auto* c : sequencerPageComponents())
        c->setVisible (n == sequencerPage);

    const bool voiceTools = n != sequencerPage;
    for (auto* c : std::initializer_list<juce::Component*> { &layerScopeBefore, &layerScopeAfter, &layerMeter, &previousFrameButton,
                                                             &nextFrameButton, &addFrameButton, &removeFrameButton, &frameLabel })
        c->setVisible (voiceTools);
    for (auto& tool : waveTools)
        tool.setVisible (voiceTools);

    if (n == sequencerPage)
    {
        sequencer.refreshTrackNotesList();
        refreshMixer();
    }

    refreshSourceControls();
    refreshEffectsHeader();
    resetPageButton.setVisible (n == voicePage || n == layerEffectsPage || n == masterEffectsPage);
    keyboard.pickMode = n == tuningPage;
    for (int i = 0; i < numPages; ++i)
        pageTabs[(size_t) i].setToggleState (i == n, juce::dontSendNotification);

    for (const auto& group : controls.groups())
        group->heading.setVisible (group->page == n && group->toggle == nullptr);
    for (const auto& binding : controls.bindings())
    {
        if (auto* control = binding->control())
            control->setVisible (binding->page == n);
        binding->label.setVisible (binding->page == n && binding->toggle == nullptr);
    }

    repaint();
    juce::Component::SafePointer<MainComponent> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        if (safe != nullptr)
            safe->repaint();
    });

    if (oldKind != newKind)
        resized();
}

/*
 * Edits a drum kit layer as a list of rows, one per drum key, under a kit chooser. The sliders
 * themselves hold the shown values: setKitAndEdits loads them silently, and a user's change is
 * read back from all five and sent out whole through onEdit. onBeforeChange is called ahead of a
 * change, so that the receiver can still save the old sound. The callbacks may be left empty, as
 * each is tested before it is called.
 */
#include "panels/DrumKitEditor.h"
#include "engine/synth/DrumKit.h"
#include <cmath>

namespace
{
// Range, step and resting value of one slider column. The default must lie strictly between min
// and max, since the skew below takes the logarithm of its relative position.
struct SliderSpec
{
    double min, max, step, defaultValue;
    const char* tooltip;
};

// The order is shared by headings, setEdit and currentEdit: pitch, decay, tone, noise, brightness.
// Moving an entry here means moving it in all of them.
const SliderSpec sliderSpecs[5] = {
    { -24.0, 24.0, 0.1, 0.0, "Pitch, in semitones" },
    { 0.2, 5.0, 0.01, 1.0, "How long it rings, times the kit's" },
    { 0.0, 3.0, 0.01, 1.0, "How much of its pitched part, times the kit's" },
    { 0.0, 3.0, 0.01, 1.0, "How much of its noise, times the kit's" },
    { -3.0, 3.0, 0.01, 0.0, "The noise darker or brighter, in octaves" },
};

// A fifth of the row, held within 64 to 106 pixels: a row 400 wide gives 80, one 600 wide gives
// 106. Layout and painting both call this, so the name and the sliders move together.
int nameWidth (int rowWidth) { return juce::jlimit (64, 106, rowWidth / 5); }
} // namespace

const char* const DrumKitEditor::headings[5] = { "Tune st", "Length x", "Tone x", "Noise x", "Bright oct" };

// The lambdas keep this row's address and reach the callbacks through the owner when they run, so
// callbacks set after construction are still found.
DrumKitEditor::Row::Row (DrumKitEditor& o, int k) : owner (&o), key (k)
{
    hearButton.getProperties().set ("icon", "next");
    hearButton.setTooltip ("Hear it");
    hearButton.onClick = [this] { if (owner->onHear) owner->onHear (key); };
    resetButton.setTooltip ("Back to how the kit has it");
    resetButton.onClick = [this] {
        // Must come before the sliders move and the edit goes out, or the saved state would
        // already be the reset one.
        if (owner->onBeforeChange)
            owner->onBeforeChange();
        // setEdit sends no notification, so the reset is reported by hand just below, once rather
        // than once per slider.
        setEdit ({});
        if (owner->onEdit)
            owner->onEdit (key, DrumEdit {});
    };
    addAndMakeVisible (hearButton);
    addAndMakeVisible (resetButton);

    for (int i = 0; i < 5; ++i)
    {
        // Example of the skew for the length: 1.0 in 0.2 to 5.0 lies at 0.8 / 4.8 = 0.167, and log
        // 0.5 / log 0.167 = 0.387 is the power that turns 0.167 into 0.5. A default halfway along,
        // as for the pitch, gives a skew of 1, which is a plain linear slider.
        const auto& spec = sliderSpecs[i];
        auto& s = sliders[i];
        s.setSliderStyle (juce::Slider::LinearBar);
        s.setTextBoxIsEditable (true);
        s.setRange (spec.min, spec.max, spec.step);
        // The kit's own value sits at the middle of the travel.
        s.setSkewFactor (std::log (0.5) / std::log ((spec.defaultValue - spec.min) / (spec.max - spec.min)), false);
        s.setColour (juce::Slider::trackColourId, juce::Colour (0xff2f6fa8));
        s.setDoubleClickReturnValue (true, spec.defaultValue);
        s.setTooltip (spec.tooltip);
        // Asked for at the start of a drag, not at each value, so one sweep of the slider makes
        // one request.
        s.onDragStart = [this] { if (owner->onBeforeChange) owner->onBeforeChange(); };
        s.onValueChange = [this] {
            // The row is brought up to date even while the editor is loading; only the report is
            // held back.
            if (! owner->updating && owner->onEdit)
                owner->onEdit (key, currentEdit());
            followSliders();
        };
        addAndMakeVisible (s);
    }
    setEdit ({});
}

// Shows an edit without reporting it. The sliders limit what they are given to their range and
// step, so a pitch of 30 is shown, and later read back, as 24.
void DrumKitEditor::Row::setEdit (const DrumEdit& edit)
{
    const float values[5] = { edit.pitch, edit.decay, edit.tone, edit.noise, edit.brightness };
    for (int i = 0; i < 5; ++i)
        sliders[i].setValue (values[i], juce::dontSendNotification);
    // Silent setting skips onValueChange, so the button and the name colour are updated here.
    followSliders();
}

// The values come back in the order setEdit wrote them.
DrumEdit DrumKitEditor::Row::currentEdit() const
{
    return { (float) sliders[0].getValue(), (float) sliders[1].getValue(), (float) sliders[2].getValue(),
             (float) sliders[3].getValue(), (float) sliders[4].getValue() };
}

// Reset can be pressed only while the row differs from the kit; the repaint is for the name, whose
// colour shows the same thing.
void DrumKitEditor::Row::followSliders()
{
    resetButton.setEnabled (isChanged());
    repaint();
}

// Button, name, five sliders, Reset. In a row 600 wide the sliders start at 26 + 106 + 4 = 136 and
// have 600 - 52 - 6 - 136 = 406 pixels; less four gaps of 4, that is 78 each. The jmax calls keep
// widths from going negative in a very narrow row.
void DrumKitEditor::Row::resized()
{
    const int w = getWidth(), h = getHeight();
    const int inner = juce::jmax (0, h - 6);
    const int hearWidth = juce::jmin (w, 26);
    hearButton.setBounds (0, 3, hearWidth, inner);
    const int resetWidth = juce::jmin (w, w < 420 ? 40 : 52);
    resetButton.setBounds (w - resetWidth, 3, resetWidth, inner);
    const int slidersX = hearWidth + nameWidth (w) + 4;
    const int space = juce::jmax (0, w - resetWidth - 6 - slidersX);
    const int sliderWidth = juce::jmax (0, (space - 16) / 5);
    for (int i = 0; i < 5; ++i)
        sliders[i].setBounds (slidersX + i * (sliderWidth + 4), 3, sliderWidth, inner);
}

void DrumKitEditor::Row::paint (juce::Graphics& g)
{
    g.setColour (isChanged() ? juce::Colour (0xff7cc4ff) : juce::Colours::white.withAlpha (0.85f));
    g.setFont (juce::Font (12.5f));
    g.drawFittedText (drumKeyName (key), 32, 0, nameWidth (getWidth()), getHeight(), juce::Justification::centredLeft, 1, 0.7f);
}

DrumKitEditor::DrumKitEditor()
{
    title.setText ("Drum kit", juce::dontSendNotification);
    title.setFont (juce::Font (15.0f, juce::Font::bold));
    startFromLabel.setText ("Start from", juce::dontSendNotification);
    startFromLabel.setJustificationType (juce::Justification::centredRight);
    // Item ids start at 1 because a combo box uses id 0 for "nothing selected"; the kit index is
    // therefore the id less 1.
    kitChooser.addItemList (drumKitNames(), 1);
    kitChooser.setTooltip ("The kit this layer's sounds start from; the rows below change them from there");
    kitChooser.onChange = [this] {
        // Leaves before onBeforeChange, so no undo step is asked for when the choice goes nowhere.
        if (updating || ! onKitChosen)
            return;
        if (onBeforeChange)
            onBeforeChange();
        onKitChosen (kitChooser.getSelectedId() - 1);
    };
    addAndMakeVisible (title);
    addAndMakeVisible (startFromLabel);
    addAndMakeVisible (kitChooser);

    for (int key : drumKeyOrder())
    {
        // Rows are held by pointer so that their addresses stay put while the vector grows: their
        // lambdas and the component tree refer to them.
        rows.push_back (std::make_unique<Row> (*this, key));
        content.addAndMakeVisible (*rows.back());
    }
    // False: the viewport must not delete the content, which is a member of this editor.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
}

DrumKitEditor::~DrumKitEditor() = default;

// The edits are indexed by MIDI key, not by row, so each row picks its own. An index outside the
// kit list selects id 0, which leaves the chooser blank.
void DrumKitEditor::setKitAndEdits (int kitIndex, std::span<const DrumEdit, 128> edits)
{
    updating = true;
    if (kitIndex >= 0 && kitIndex < drumKitNames().size())
        kitChooser.setSelectedId (kitIndex + 1, juce::dontSendNotification);
    else
        kitChooser.setSelectedId (0, juce::dontSendNotification);
    for (auto& row : rows)
        row->setEdit (edits[(size_t) row->key]);
    updating = false;
}

// Below the 26-pixel top line, 22 pixels stay free for the column headings that paint draws. The
// content is narrower than the viewport by the scroll bar's thickness, so the bar does not cover
// the Reset buttons.
void DrumKitEditor::resized()
{
    auto area = getLocalBounds().reduced (8, 6);
    auto top = area.removeFromTop (26);
    title.setBounds (top.removeFromLeft (110));
    kitChooser.setBounds (top.removeFromRight (140));
    startFromLabel.setBounds (top.removeFromRight (80));
    area.removeFromTop (22);
    viewport.setBounds (area);
    const int contentWidth = juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness());
    content.setSize (contentWidth, 30 * (int) rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, 30 * (int) i, contentWidth, 30);
}

void DrumKitEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15171b));
    const juce::Colour grey (0xff808080);
    g.setColour (grey);
    g.drawRect (getLocalBounds(), 1);
    if (rows.empty())
        return;
    g.setFont (juce::Font (11.0f));
    for (int i = 0; i < 5; ++i)
    {
        // The headings take their place from the first row's sliders, so they follow any change in
        // the row layout. Row positions are relative to the content, hence the viewport's x is
        // added.
        const auto s = rows.front()->sliders[i].getBounds();
        g.drawFittedText (headings[i], viewport.getX() + s.getX(), 38, s.getWidth(), 14, juce::Justification::centred, 1, 0.6f);
    }
}

/*
 * Edits a Tuning through a scale text, presets, knobs and per-key offsets. The handlers write into
 * the tuning and then call refreshTuningStatus, which rebuilds the frequency table, lays out the
 * keyboard and fills the controls from the tuning again. Scale text takes one path,
 * applyScaleText, whether it was typed, picked as a preset or made by the steps knob. The retune
 * block works on keyboard.pickedKey, where a negative value means that no key is picked. While the
 * page fills its own controls, updatingControls keeps the knob handlers from taking that for an
 * edit.
 */
#include "pages/TuningPage.h"
#include "editors/KeyboardView.h"
#include "model/KeyFrequencyTable.h"
#include "model/KeyRetune.h"
#include "model/ScaleText.h"
#include "model/Tuning.h"
#include "model/TuningPresets.h"
#include "editors/ControlWidths.h"
#include <cmath>

namespace
{
const juce::Colour goodColour (0xff59c3ff);
const juce::Colour problemColour (0xffe8833a);
const juce::Colour outlineColour (0xff3a404a);

juce::Font labelFont()
{
    return juce::Font (12.0f, juce::Font::plain);
}
} // namespace

TuningPage::TuningPage (Tuning& t, KeyFrequencyTable& table, KeyboardView& strip)
    : tuning (t), keyFrequencies (table), keyboard (strip)
{
    scaleHint.setText ("Scale: cents (386.3) or ratios (5/4), one step a line; the last line is the period",
                       juce::dontSendNotification);

    scaleBox.setMultiLine (true, false);
    scaleBox.setReturnKeyStartsNewLine (true);
    scaleBox.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    scaleBox.setText (tuning.scale, false);

    // Ids start at 1, so a preset's id is its list index plus 1, and id 0 is left to mean that
    // none is selected.
    presetBox.addItemList (tuningPresetNames(), 1);
    presetBox.setTextWhenNothingSelected ("Pick a scale...");
    presetBox.onChange = [this] { choosePreset(); };

    keyboardBox.addItem ("Piano", 1);
    keyboardBox.addItem ("Custom keys (the scale's own)", 2);
    keyboardBox.setSelectedId (1, juce::dontSendNotification);
    keyboardBox.onChange = [this]
    {
        tuning.customLayout = keyboardBox.getSelectedId() == 2;
        refreshTuningStatus();
    };

    applyButton.onClick = [this]
    {
        // The typed text need not be a preset's, so the choice is cleared, silently, to keep
        // choosePreset out of it.
        presetBox.setSelectedId (0, juce::dontSendNotification);
        applyScaleText (scaleBox.getText());
    };
    loadButton.onClick = [this]
    {
        if (onLoadScala)
            onLoadScala();
    };

    styleKnob (baseKeyKnob, baseKeyLabel, 0, 127, 1, 69, "The key that plays the base frequency. A piano: 69 (A4). Double-click: 69");
    styleKnob (baseHzKnob, baseHzLabel, 8, 4000, 0.01, 440, "The base key's frequency. A piano: 440 Hz. Double-click: 440");
    // Puts 440 Hz at the middle of the knob's travel; a linear 8 to 4000 range would have 2004
    // there and squeeze the low notes into a small turn.
    baseHzKnob.setSkewFactorFromMidPoint (440.0);
    styleKnob (transposeKnob, transposeLabel, -2400, 2400, 0.1, 0, "Every key moved, in cents (100 is a semitone). Double-click: 0");
    styleKnob (stepsKnob, stepsLabel, 1, 96, 1, 12, "Equal steps to the octave. A piano: 12. Double-click: 12");
    styleKnob (offsetKnob, offsetLabel, -1200, 1200, 0.1, 0, {});

    baseKeyKnob.setValue (tuning.baseKey, juce::dontSendNotification);
    baseHzKnob.setValue (tuning.baseHz, juce::dontSendNotification);
    transposeKnob.setValue (0.0, juce::dontSendNotification);
    stepsKnob.setValue (12.0, juce::dontSendNotification);
    offsetKnob.setValue (0.0, juce::dontSendNotification);

    // The handlers below share one pattern: leave if the page itself is filling the controls,
    // otherwise store the value and refresh.
    baseKeyKnob.onValueChange = [this]
    {
        if (updatingControls)
            return;
        tuning.baseKey = (int) baseKeyKnob.getValue();
        refreshTuningStatus();
    };
    baseHzKnob.onValueChange = [this]
    {
        if (updatingControls)
            return;
        tuning.baseHz = baseHzKnob.getValue();
        refreshTuningStatus();
    };
    transposeKnob.onValueChange = [this]
    {
        if (updatingControls)
            return;
        tuning.transpose = transposeKnob.getValue();
        refreshTuningStatus();
    };
    // Turning this knob replaces the whole scale with equal steps. For an uneven scale it only
    // shows the number of degrees, and the scale stays as it is until the knob is turned.
    stepsKnob.onValueChange = [this]
    {
        if (updatingControls)
            return;
        presetBox.setSelectedId (0, juce::dontSendNotification);
        applyScaleText (equalStepsText ((int) stepsKnob.getValue()));
    };
    offsetKnob.onValueChange = [this]
    {
        if (updatingControls || keyboard.pickedKey < 0)
            return;
        // The offset belongs to the one picked key, in cents on top of what the scale gives it;
        // the clamp keeps the index inside the 128 entries.
        tuning.keyOffsets[(size_t) juce::jlimit (0, 127, keyboard.pickedKey)] = offsetKnob.getValue();
        refreshTuningStatus();
    };

    keyHzBox.setInputRestrictions (12, "0123456789.");
    keyHzBox.onReturnKey = [this] { enterKeyFrequency(); };

    resetKeyButton.onClick = [this]
    {
        if (keyboard.pickedKey < 0)
            return;
        tuning.keyOffsets[(size_t) juce::jlimit (0, 127, keyboard.pickedKey)] = 0.0;
        refreshTuningStatus();
    };
    // Clears the key offsets and the transpose but keeps the scale, the base key and its
    // frequency; resetTuning replaces those as well.
    resetAllButton.onClick = [this]
    {
        tuning.keyOffsets.fill (0.0);
        tuning.transpose = 0.0;
        refreshTuningStatus();
    };
    resetTuningButton.setTooltip ("Back to a piano's tuning: 12 equal steps, A4 (key 69) at 440 Hz, no transpose, no keys moved");
    resetTuningButton.onClick = [this] { resetTuning(); };

    retuneTitle.setFont (juce::Font (14.0f, juce::Font::bold));
    for (auto* label : { &scaleHint, &status, &presetLabel, &keyboardLabel, &baseKeyLabel, &baseHzLabel, &transposeLabel,
                         &stepsLabel, &offsetLabel, &keyHzLabel })
        label->setFont (labelFont());
    for (auto* label : { &baseKeyLabel, &baseHzLabel, &transposeLabel, &stepsLabel, &offsetLabel })
        label->setJustificationType (juce::Justification::centred);

    for (auto* c : std::initializer_list<juce::Component*> {
             &scaleHint, &status, &scaleBox, &presetLabel, &presetBox, &applyButton, &loadButton, &keyboardLabel, &keyboardBox,
             &baseKeyLabel, &baseKeyKnob, &baseHzLabel, &baseHzKnob, &transposeLabel, &transposeKnob, &stepsLabel, &stepsKnob,
             &retuneTitle, &offsetLabel, &offsetKnob, &keyHzLabel, &keyHzBox, &resetKeyButton, &resetAllButton, &resetTuningButton })
        addAndMakeVisible (c);

    // Runs after the controls and handlers are set up. The boxes have no width yet, so the refresh
    // skips its check for a new layout.
    refreshTuningStatus();
}

// Gives a knob its look, its range and the value a double-click returns to. It sets no current
// value; the constructor does that afterwards, once the range is in place. An empty tip leaves the
// knob without a tooltip.
void TuningPage::styleKnob (juce::Slider& knob, juce::Label& label, double low, double high, double step, double reset,
                            const juce::String& tip)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 16);
    knob.setColour (juce::Slider::rotarySliderFillColourId, goodColour);
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, outlineColour);
    knob.setRange (low, high, step);
    knob.setDoubleClickReturnValue (true, reset);
    if (tip.isNotEmpty())
        knob.setTooltip (tip);
    label.setJustificationType (juce::Justification::centred);
}

// The text is looked up by the name shown in the box, and applyScaleText then puts it in the scale
// box too. Id 0 has no text to apply.
void TuningPage::choosePreset()
{
    if (updatingControls || presetBox.getSelectedId() == 0)
        return;
    applyScaleText (tuningPresetText (presetBox.getText()));
}

// Retunes the picked key to a typed frequency by changing its offset, so the scale and the other
// keys stay as they are. An empty box reads as 0 and is ignored, as is any entry when no key is
// picked.
void TuningPage::enterKeyFrequency()
{
    const int key = keyboard.pickedKey;
    const double typed = keyHzBox.getText().getDoubleValue();
    if (key < 0 || ! (typed > 0.0))
        return;
    auto& offset = tuning.keyOffsets[(size_t) juce::jlimit (0, 127, key)];
    // The new offset is worked out from the old one and the frequency the key has with it, so both
    // must be read before the assignment.
    offset = retunedKeyOffset (offset, frequencyOfKey (tuning, key), typed);
    refreshTuningStatus();
}

void TuningPage::applyScaleText (const juce::String& text)
{
    // Parsing works on a copy: bad text leaves the scale, degrees and period in use untouched, and
    // only the error message is carried over for the refresh to show.
    Tuning parsed = tuning;
    parsed.scale = text;
    if (parseScaleText (parsed))
        tuning = parsed;
    else
        tuning.error = parsed.error;

    // A preset or the steps knob brings text the box does not hold yet; the Apply button brings
    // the box's own. Rejected text stays in the box, so it can be corrected.
    if (scaleBox.getText() != text)
        scaleBox.setText (text, false);
    refreshTuningStatus();
}

// Brings the table, the keyboard and the controls in line with the tuning. Each change to the
// tuning has to end here, because the frequency table is rebuilt nowhere else on this page. After
// a failed parse the table keeps the frequencies it had.
void TuningPage::refreshTuningStatus()
{
    const bool failed = tuning.error.isNotEmpty();
    if (! failed)
        rebuildFrequencyTable (tuning, keyFrequencies);

    keyboard.layoutKeys();
    keyboard.repaint();

    {
        const juce::ScopedValueSetter<bool> filling (updatingControls, true);
        baseKeyKnob.setValue (tuning.baseKey, juce::dontSendNotification);
        baseHzKnob.setValue (tuning.baseHz, juce::dontSendNotification);
        transposeKnob.setValue (tuning.transpose, juce::dontSendNotification);
        keyboardBox.setSelectedId (tuning.customLayout ? 2 : 1, juce::dontSendNotification);
        // The count follows from the scale, so a seven-step scale puts the knob at 7. The slider
        // holds it within 1 to 96, while the status text gives the true number.
        stepsKnob.setValue ((double) tuning.degrees.size(), juce::dontSendNotification);
    }

    if (failed)
    {
        status.setText ("Not applied - " + tuning.error, juce::dontSendNotification);
        status.setColour (juce::Label::textColourId, problemColour);
    }
    else
    {
        status.setText (juce::String ((int) tuning.degrees.size()) + " keys per period of " + juce::String (tuning.period, 2) + " cents",
                        juce::dontSendNotification);
        status.setColour (juce::Label::textColourId, goodColour);
    }
    // A failed parse is shown once; the next refresh shows the tuning that sounds.
    tuning.error = {};

    refreshRetuneKey();

    // A longer choice than the boxes were laid out for gets its room.
    for (auto* box : { &presetBox, &keyboardBox })
        if (box->getWidth() > 0 && neededWidthFor (*box, box->getText(), box->getHeight()) > box->getWidth())
        {
            resized();
            break;
        }
}

juce::String TuningPage::keyNoteName (int key)
{
    static const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Key 69 gives index 9 and 69 / 12 - 1 = 4, so "A4"; key 60 is "C4" and key 0 "C-1". The
    // second modulo keeps the index within 0 to 11 for a negative key.
    return juce::String (names[((key % 12) + 12) % 12]) + juce::String (key / 12 - 1);
}

// Fills the retune block from the picked key and changes nothing in the tuning, so picking another
// key needs only this and not the full refresh.
void TuningPage::refreshRetuneKey()
{
    const juce::ScopedValueSetter<bool> filling (updatingControls, true);
    const int key = keyboard.pickedKey;
    if (key < 0)
    {
        retuneTitle.setText ("Click a key to retune it", juce::dontSendNotification);
        offsetKnob.setValue (0.0, juce::dontSendNotification);
        keyHzBox.setText ({}, false);
    }
    else
    {
        const int k = juce::jlimit (0, 127, key);
        retuneTitle.setText ("Key " + juce::String (k) + " (" + keyNoteName (k) + ", step " + degreeLabelOfKey (tuning, k) + ")",
                             juce::dontSendNotification);
        // The knob rounds to its 0.1 step and stops at 1200 either way. Being silent, this does
        // not write the rounded value back, so a finer stored offset survives being shown.
        offsetKnob.setValue (tuning.keyOffsets[(size_t) k], juce::dontSendNotification);
        keyHzBox.setText (juce::String (frequencyOfKey (tuning, k), 3), false);
    }
    keyboard.repaint();
}

void TuningPage::resetTuning()
{
    tuning = Tuning();
    // Selects the first preset without a notification, so choosePreset does not run; the scale box
    // is filled by hand for that reason. The picked key stays picked.
    presetBox.setSelectedId (1, juce::dontSendNotification);
    scaleBox.setText (tuning.scale, false);
    refreshTuningStatus();
}

// Shows a tuning that was set from outside the controls. Unlike a plain refresh it also replaces
// the text in the scale box, including text that was typed but not applied.
void TuningPage::showTuning()
{
    // The preset whose text the scale is, or none.
    const auto presets = tuningPresetNames();
    int preset = 0;
    // The comparison is of exact text, so the same scale written differently matches no preset.
    // The first match ends the loop, and i + 1 is its id in the box; 0 shows the "Pick a scale..."
    // text.
    for (int i = 0; i < presets.size() && preset == 0; ++i)
        if (tuningPresetText (presets[i]) == tuning.scale)
            preset = i + 1;
    presetBox.setSelectedId (preset, juce::dontSendNotification);
    scaleBox.setText (tuning.scale, false);
    refreshTuningStatus();
}

// The clamp means this always leaves a key picked: -5 picks key 0, not none.
void TuningPage::selectRetuneKey (int key)
{
    keyboard.pickedKey = juce::jlimit (0, 127, key);
    refreshRetuneKey();
}

// Cuts the page into four columns from left to right: scale text, presets and keyboard, knobs,
// retune block. Each column is taken off what the ones before it left, so the order of the cuts is
// the layout.
void TuningPage::resized()
{
    auto area = getLocalBounds();
    const int w = area.getWidth();
    // Full size from 1010 wide, 0.8 at 808, and no smaller than 0.55.
    const double c = juce::jlimit (0.55, 1.0, (double) w / 1010.0);

    auto column1 = area.removeFromLeft (juce::jmin (w, (int) std::floor (330.0 * c)));
    scaleHint.setBounds (column1.removeFromTop (18));
    status.setBounds (column1.removeFromBottom (18));
    column1.removeFromTop (2);
    column1.removeFromBottom (2);
    scaleBox.setBounds (column1);

    // Column 2 widens to its boxes' longest items as far as the knobs and the retune block
    // keep their room, and always to the choices they show.
    area.removeFromLeft (12);
    const int cell = juce::jmax (52, (int) std::floor (70.0 * c));
    // Room for what stands to the right of column 2: a gap, two knob cells with 10 spare, a gap
    // and the retune block. With a cell of 70 that is 12 + 150 + 12 + 188 = 362.
    const int othersNeed = 12 + 2 * cell + 10 + 12 + juce::jmax (cell + 8 + 110, 188);
    // At a width of 1010, 668 is left here, so long items can widen the column from 190 up to 668
    // - 362 = 306.
    int column2Width = juce::jmax ((int) std::floor (190.0 * c),
                                   juce::jmin (juce::jmax (neededWidth (presetBox, 24), neededWidth (keyboardBox, 24)),
                                               area.getWidth() - othersNeed));
    // This may go past that limit: the choice being shown comes before the room of the other
    // columns.
    for (auto* box : { &presetBox, &keyboardBox })
        column2Width = juce::jmax (column2Width, neededWidthFor (*box, box->getText(), 24));
    auto column2 = area.removeFromLeft (juce::jmin (area.getWidth(), column2Width));
    presetLabel.setBounds (column2.removeFromTop (16));
    presetBox.setBounds (column2.removeFromTop (24));
    column2.removeFromTop (6);
    applyButton.setBounds (column2.removeFromTop (26));
    column2.removeFromTop (4);
    loadButton.setBounds (column2.removeFromTop (26));
    column2.removeFromTop (8);
    keyboardLabel.setBounds (column2.removeFromTop (16));
    keyboardBox.setBounds (column2.removeFromTop (24));

    area.removeFromLeft (12);
    auto knobs = area.removeFromLeft (juce::jmin (area.getWidth(), 2 * cell + 10));
    // The row is taken by reference and loses a cell at each call, so the second call lands beside
    // the first. The label's 16 and the knob's 76 fit in the row's 98.
    auto placeCell = [cell] (juce::Rectangle<int>& row, juce::Label& label, juce::Slider& knob)
    {
        auto place = row.removeFromLeft (cell);
        label.setBounds (place.removeFromTop (16));
        knob.setBounds (place.removeFromTop (juce::jmin (76, place.getHeight())));
    };
    auto row1 = knobs.removeFromTop (98);
    placeCell (row1, baseKeyLabel, baseKeyKnob);
    placeCell (row1, baseHzLabel, baseHzKnob);
    knobs.removeFromTop (8);
    auto row2 = knobs.removeFromTop (98);
    placeCell (row2, transposeLabel, transposeKnob);
    placeCell (row2, stepsLabel, stepsKnob);

    area.removeFromLeft (12);
    auto retune = area;
    retuneTitle.setBounds (retune.removeFromTop (22));
    auto offsetRow = retune.removeFromTop (98);
    placeCell (offsetRow, offsetLabel, offsetKnob);
    offsetRow.removeFromLeft (8);
    // A copy of what is left beside the knob, so cutting it up does not disturb retune, which
    // already starts below the row.
    auto boxColumn = offsetRow;
    keyHzLabel.setBounds (boxColumn.removeFromTop (16));
    const int boxWidth = juce::jmin (110, boxColumn.getWidth());
    keyHzBox.setBounds (boxColumn.removeFromTop (26).withWidth (boxWidth));
    boxColumn.removeFromTop (8);
    resetKeyButton.setBounds (boxColumn.removeFromTop (26).withWidth (boxWidth));
    retune.removeFromTop (6);
    // 188 is a full cell of 70, the gap of 8 and the box of 110, so at full size these buttons are
    // as wide as the row above.
    const int resetWidth = juce::jmin (188, retune.getWidth());
    resetAllButton.setBounds (retune.removeFromTop (26).withWidth (resetWidth));
    retune.removeFromTop (6);
    resetTuningButton.setBounds (retune.removeFromTop (26).withWidth (resetWidth));
}

/*
 * Drives the tuning page through its controls and checks the outcome in the tuning, the table of
 * key frequencies, and the page's status line and boxes. Each test has a fresh rig, which starts
 * with twelve equal steps and key 69 at 440 Hz, and the expected frequencies follow from there.
 * Control changes are sent synchronously, so their result can be read on the next line, while
 * Return in a text box needs the message loop to run first.
 */
#include <gtest/gtest.h>
#include "editors/ControlWidths.h"
#include "editors/KeyboardView.h"
#include "model/KeyFrequencyTable.h"
#include "model/Tuning.h"
#include "model/TuningPresets.h"
#include "pages/TuningPage.h"
#include "tests/panels/PanelTestSupport.h"

namespace
{
struct TuningRig
{
    Tuning tuning;
    KeyFrequencyTable keys;
    juce::MidiKeyboardState state;
    KeyboardView keyboard { state, tuning };
    TuningPage page { tuning, keys, keyboard };

    TuningRig()
    {
        page.setBounds (0, 0, 1010, 216);
        keyboard.setBounds (0, 0, 900, 110);
    }

    // A copy of all 128 frequencies, so that a test can check with one comparison that not a
    // single key moved.
    std::array<double, 128> frequencies() const
    {
        std::array<double, 128> all {};
        for (int k = 0; k < 128; ++k)
            all[(size_t) k] = keys.getFrequency (k);
        return all;
    }

    // Ids in the preset box are the index in the list plus one, since 0 means that nothing is
    // chosen. A start that matches no name leaves the page as it was; if several match, the last
    // one stays.
    void choosePreset (const juce::String& start)
    {
        const auto names = tuningPresetNames();
        for (int i = 0; i < names.size(); ++i)
            if (names[i].startsWith (start))
                page.presetBox.setSelectedId (i + 1, juce::sendNotificationSync);
    }
};

// The box answers Return from a posted message.
void pressReturn (juce::TextEditor& box)
{
    box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

juce::Colour statusColour (TuningPage& page) { return page.status.findColour (juce::Label::textColourId); }
} // namespace

TEST (TuningPage, PresetsAndEqualStepsRetuneEveryKeyAndSayHowManyKeysAPeriod)
{
    TuningRig rig;
    EXPECT_EQ (rig.page.status.getText(), "12 keys per period of 1200.00 cents");

    rig.choosePreset ("Bohlen");
    EXPECT_EQ (rig.page.status.getText(), "13 keys per period of 1901.96 cents");
    EXPECT_EQ (statusColour (rig.page), juce::Colour (0xff59c3ff));
    // Thirteen steps fill one period of 1901.96 cents, a ratio of 3, so key 82 is 1320 Hz.
    EXPECT_NEAR (rig.keys.getFrequency (69 + 13), 440.0 * 3.0, 1e-6) << "a tritave above the base key";
    EXPECT_TRUE (rig.page.scaleBox.getText().startsWith ("! Bohlen-Pierce"));
    EXPECT_EQ ((int) rig.page.stepsKnob.getValue(), 13);

    // Seven equal steps clear the preset box.
    rig.page.stepsKnob.setValue (7.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.page.presetBox.getSelectedId(), 0);
    EXPECT_EQ (rig.page.presetBox.getText(), "");
    EXPECT_EQ (rig.page.status.getText(), "7 keys per period of 1200.00 cents");
    EXPECT_NEAR (rig.keys.getFrequency (76), 880.0, 1e-6);
}

TEST (TuningPage, ABadLineLeavesEveryFrequencyAsItWasInOrange)
{
    TuningRig rig;
    rig.choosePreset ("19 equal");
    const auto before = rig.frequencies();

    rig.page.scaleBox.setText ("! mine\n100.0\nnot a pitch\n2/1", false);
    paneltest::click (rig.page.applyButton);
    EXPECT_EQ (rig.frequencies(), before);
    EXPECT_TRUE (rig.page.status.getText().startsWith ("Not applied - line 3")) << rig.page.status.getText();
    EXPECT_EQ (statusColour (rig.page), juce::Colour (0xffe8833a));
    EXPECT_EQ (rig.page.scaleBox.getText(), "! mine\n100.0\nnot a pitch\n2/1") << "the typed text stays to be mended";
    EXPECT_EQ (rig.page.presetBox.getSelectedId(), 0);

    // The next change shows the scale that still sounds.
    rig.page.baseKeyKnob.setValue (60.0, juce::sendNotificationSync);
    // 19 and not 12: a refused text leaves the scale before it in force. The base frequency moves
    // with the base key, so key 60 now has the 440 Hz.
    EXPECT_EQ (rig.page.status.getText(), "19 keys per period of 1200.00 cents");
    EXPECT_NEAR (rig.keys.getFrequency (60), 440.0, 1e-9);
}

TEST (TuningPage, APickedKeyIsNamedAndRetunedByCentsOrHertz)
{
    TuningRig rig;
    EXPECT_EQ (rig.page.retuneTitle.getText(), "Click a key to retune it");

    // With no key picked the offset knob and the Hz box change nothing.
    const auto before = rig.frequencies();
    rig.page.offsetKnob.setValue (50.0, juce::sendNotificationSync);
    rig.page.keyHzBox.setText ("300", false);
    pressReturn (rig.page.keyHzBox);
    EXPECT_EQ (rig.frequencies(), before);

    rig.page.selectRetuneKey (60);
    // Key 60 is nine below the base key 69; counted up from key 57, an octave under the base, it
    // is step 3.
    EXPECT_EQ (degreeOfKey (rig.tuning, 60), 3);
    EXPECT_EQ (rig.page.retuneTitle.getText(), "Key 60 (C4, step " + degreeLabelOfKey (rig.tuning, 60) + ")");
    EXPECT_EQ (rig.page.keyHzBox.getText(), juce::String (frequencyOfKey (rig.tuning, 60), 3));

    // Hz typed on Return: 0 or no digits change nothing, a number retunes the key.
    for (const char* typed : { "0", "...", "" })
    {
        rig.page.keyHzBox.setText (typed, false);
        pressReturn (rig.page.keyHzBox);
        EXPECT_EQ (rig.frequencies(), before) << typed;
    }
    rig.page.keyHzBox.setText ("250", false);
    pressReturn (rig.page.keyHzBox);
    EXPECT_NEAR (rig.keys.getFrequency (60), 250.0, 1e-6);
    // From 261.63 Hz down to 250 is about -78.7 cents, and the knob has to follow the Hz box
    // there.
    EXPECT_NEAR (rig.page.offsetKnob.getValue(), rig.tuning.keyOffsets[60], 0.05);
    EXPECT_NEAR (rig.keys.getFrequency (61), before[61], 1e-9) << "only the picked key moves";

    // The box takes digits and points only, at most 12 of them.
    rig.page.keyHzBox.setText ({}, false);
    // Letters are dropped before the length is cut: 123.567890123456 remains, and its first 12
    // characters stay.
    rig.page.keyHzBox.insertTextAtCaret ("12a3.5x67890123456");
    EXPECT_EQ (rig.page.keyHzBox.getText(), "123.56789012");

    // The knob sets the offset and does not add to the one from the Hz box: -100 cents from the
    // plain key is one semitone, the pitch of key 59.
    rig.page.offsetKnob.setValue (-100.0, juce::sendNotificationSync);
    EXPECT_NEAR (rig.keys.getFrequency (60), before[59], 1e-6);
    paneltest::click (rig.page.resetKeyButton);
    EXPECT_NEAR (rig.keys.getFrequency (60), before[60], 1e-9);

    // "Reset all keys" puts every key and the transpose back.
    rig.page.offsetKnob.setValue (30.0, juce::sendNotificationSync);
    rig.page.transposeKnob.setValue (100.0, juce::sendNotificationSync);
    // Key 59 has no offset of its own, so it shows the transpose alone: 100 cents up is the old
    // pitch of key 60.
    EXPECT_NEAR (rig.keys.getFrequency (59), before[60], 1e-6);
    paneltest::click (rig.page.resetAllButton);
    EXPECT_EQ (rig.frequencies(), before);
    EXPECT_EQ (rig.page.transposeKnob.getValue(), 0.0);
}

TEST (TuningPage, ResetTuningGivesAPianoAndTheKeyboardBoxChoosesTheLayout)
{
    TuningRig rig;
    rig.choosePreset ("Pelog");
    rig.page.baseHzKnob.setValue (432.0, juce::sendNotificationSync);
    const auto pianoKeys = rig.keyboard.getKeys().size();
    rig.page.keyboardBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (rig.tuning.customLayout);
    EXPECT_NE (rig.keyboard.getKeys().size(), pianoKeys) << "the scale's own keys";

    // One click takes back the preset, the base frequency and the layout. Key 57 is an octave
    // below 69, hence the 220 Hz.
    paneltest::click (rig.page.resetTuningButton);
    EXPECT_EQ (rig.page.presetBox.getSelectedId(), 1);
    EXPECT_FALSE (rig.tuning.customLayout);
    EXPECT_EQ (rig.page.keyboardBox.getSelectedId(), 1);
    EXPECT_EQ (rig.page.baseHzKnob.getValue(), 440.0);
    EXPECT_NEAR (rig.keys.getFrequency (57), 220.0, 1e-9);
    EXPECT_EQ (rig.page.status.getText(), "12 keys per period of 1200.00 cents");
}

TEST (TuningPage, LayoutFollowsThePageWidthAndPaintsTheStatusInItsColour)
{
    TuningRig rig;
    rig.page.resized();
    // The preset column is 190 px, or as wide as its boxes' longest items need in the
    // look's fonts while the knobs and the retune block keep their room.
    const int longest = juce::jmax (neededWidth (rig.page.presetBox, 24), neededWidth (rig.page.keyboardBox, 24));
    // The upper limit comes to 306: the page less 330 for the scale text, 150 for the knobs, 188
    // for the retune block and three gaps of 12.
    const int column2 = juce::jlimit (190, 1010 - 330 - 12 - 12 - 150 - 12 - 188, longest);
    EXPECT_EQ (rig.page.scaleBox.getBounds(), juce::Rectangle<int> (0, 20, 330, 176));
    EXPECT_EQ (rig.page.presetBox.getBounds(), juce::Rectangle<int> (342, 16, column2, 24));
    EXPECT_EQ (rig.page.baseKeyKnob.getBounds(), juce::Rectangle<int> (354 + column2, 16, 70, 76));
    EXPECT_EQ (rig.page.stepsKnob.getBounds(), juce::Rectangle<int> (424 + column2, 122, 70, 76));
    EXPECT_EQ (rig.page.retuneTitle.getBounds().getX(), 354 + column2 + 150 + 12);
    EXPECT_EQ (rig.page.resetTuningButton.getBounds().getWidth(), 188);

    // A narrow page shrinks the columns by the same factor, never a cell under 52 px.
    rig.page.setBounds (0, 0, 555, 216);
    // 555 / 1010 is about 0.55, so 330 becomes 181; a knob of 70 would shrink to 38 and is held at
    // 52.
    EXPECT_EQ (rig.page.scaleBox.getWidth(), 181);
    EXPECT_EQ (rig.page.baseKeyKnob.getWidth(), 52);

    rig.page.setBounds (0, 0, 1010, 216);
    rig.page.applyScaleText ("oops");
    const auto image = paneltest::snapshot (rig.page);
    // Letter edges blend into the background, so a few pixels near the orange are enough.
    EXPECT_GT (paneltest::countNear (image, juce::Colour (0xffe8833a), rig.page.status.getBounds(), 40), 5);
}

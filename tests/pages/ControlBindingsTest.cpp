/*
 * Drives a ControlBindings object against a real SoundEngine and checks both directions between
 * controls and settings. A test adds a group heading, puts controls in it, then either moves a
 * control and reads the setting back from the engine, or changes the setting, calls
 * refreshBoundControls and reads the control. Groups on pages 0 and 1 bind to the edited layer
 * here, groups on page 2 to the effects of the selected bus. BindingRig answers the host calls and
 * logs what they carry.
 */
#include "pages/ControlBindings.h"
#include "engine/playback/OfflineRender.h"
#include "engine/SoundEngine.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "model/Song.h"
#include "pages/SoundUndo.h"
#include "pages/VoicePage.h"
#include "tests/support/Builders.h"
#include "tests/support/SoundMeasure.h"
#include <gtest/gtest.h>

namespace
{
// The host's answers are plain fields, so a test switches layer or bus by assigning to them.
// Members are built in declaration order: bindings receives *this before edited, bus and the logs
// below it are initialised, and it is destroyed before the window and the engine.
struct BindingRig : ControlBindings::Host
{
    KeyFrequencyTable keys;
    std::unique_ptr<SoundEngine> engine = std::make_unique<SoundEngine> (keys);
    Song song;
    juce::Component window;
    ControlBindings bindings { *this, window };
    int edited = 0, bus = 0;
    bool master = false;
    std::vector<juce::String> undoKeys;
    std::vector<juce::String> recorded;
    int sourceRefreshes = 0;

    SoundEngine& soundEngine() override { return *engine; }
    const Song& currentSong() const override { return song; }
    int editedLayer() const override { return edited; }
    int selectedBus() const override { return bus; }
    bool masterEffectsShown() const override { return master; }
    void pushSoundUndo (const juce::String& key) override
    {
        // A refresh also moves controls, so calls made while one runs are left out and undoKeys
        // keeps the moves a user would make.
        if (! bindings.isUpdatingControls())
            undoKeys.push_back (key);
    }
    void recordAutomationPoint (int layer, const juce::String& key, double) override { recorded.push_back (juce::String (layer) + key); }
    void refreshSourceControls() override { ++sourceRefreshes; }

    BindingRig() { window.setSize (800, 400); }
};
} // namespace

// Moving a control writes its setting (after an undo step keyed by the setting); filling
// the controls from the model writes nothing and pushes nothing; choice boxes and toggles
// round as the model's values ask.
TEST (ControlBindings, ControlsWriteSettingsAndFillingThemWritesNothing)
{
    BindingRig rig;
    auto& voice = rig.bindings.addGroupHeading (0, 0, "Filter");
    // The last argument is the value at half travel; without a skew, a range of 20 to 20000 would
    // have 10010 there.
    auto& cutoff = rig.bindings.makeKnob (voice, "cutoff", "Cutoff Hz", 20, 20000, 1, 1000);
    auto& source = rig.bindings.addChoiceControl (voice, "source", "Source", { "Wave", "Sample", "Drums", "Four", "Five" });
    auto& fx = rig.bindings.addGroupHeading (1, 0, "Delay");
    auto& delayOn = rig.bindings.addToggleControl (fx, "delay_on");
    EXPECT_EQ (voice.heading.getText(), "FILTER");
    EXPECT_EQ (delayOn.toggle->getButtonText(), "DELAY");
    EXPECT_EQ (fx.toggle, &delayOn);
    EXPECT_EQ (voice.controls.size(), 2u);

    // The skew puts the midpoint in the middle of the knob's travel.
    EXPECT_NEAR (cutoff.slider->proportionOfLengthToValue (0.5), 1000.0, 1.0);

    // The synchronous notification runs the listeners inside setValue, so the engine, the undo key
    // and the automation point can be checked without a message loop.
    cutoff.slider->setValue (2500.0, juce::sendNotificationSync);
    EXPECT_NEAR (getLayerParam (rig.engine->layer (0), "cutoff"), 2500.0, 1e-6);
    EXPECT_EQ (rig.undoKeys, (std::vector<juce::String> { "cutoff" }));
    EXPECT_EQ (rig.recorded, (std::vector<juce::String> { "0cutoff" }));
    // Item ids start at 1 while the setting counts from 0: id 3 is "Drums", stored as 2.0.
    // Changing the source also asks the host for one refresh, which the cutoff move above did not.
    source.comboBox->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_NEAR (getLayerParam (rig.engine->layer (0), "source"), 2.0, 1e-9);
    EXPECT_EQ (rig.sourceRefreshes, 1);

    rig.undoKeys.clear();
    setLayerParam (rig.engine->layer (0), "cutoff", 440.0);
    setLayerParam (rig.engine->layer (0), "delay_on", 1.0);
    rig.bindings.refreshBoundControls (false);
    EXPECT_TRUE (rig.undoKeys.empty());
    EXPECT_NEAR (cutoff.slider->getValue(), 440.0, 1e-9);
    EXPECT_TRUE (delayOn.toggle->getToggleState());
    setLayerParam (rig.engine->layer (0), "delay_on", 0.0);
    rig.bindings.refreshBoundControls (false);
    EXPECT_FALSE (delayOn.toggle->getToggleState());
    // Reading the engine again shows that the refresh did not write the slider's value back.
    EXPECT_NEAR (getLayerParam (rig.engine->layer (0), "cutoff"), 440.0, 1e-9);
}

// A choice value with half a step selects the item above it (halves round away from 0).
TEST (ControlBindings, ChoiceOfTwoAndAHalfSelectsTheFourthItem)
{
    BindingRig rig;
    auto& group = rig.bindings.addGroupHeading (2, 0, "Spool");
    auto& mode = rig.bindings.addChoiceControl (group, "spool_mode", "Mode", { "a", "b", "c", "d", "e" });
    ASSERT_TRUE (mode.busFlag);
    setEffectParam (rig.engine->masterEffects, "spool_mode", 2.5);
    // The expected item comes from the value as stored, in case the setter adjusts it. If 2.5 is
    // kept, lround gives 3 and the id is 4, item "d"; cutting off the fraction would select "c".
    const double stored = getEffectParam (rig.engine->masterEffects, "spool_mode");
    rig.bindings.refreshBoundControls (true);
    EXPECT_EQ (mode.comboBox->getSelectedId(), (int) std::lround (stored) + 1);
}

// A Master effects knob writes into the bus selected at the moment of the change, with a
// bus undo key, and its menu never offers automation; a layer knob's menu shows its link.
TEST (ControlBindings, MasterKnobsFollowTheSelectedBusAndTheirMenuHasNoAutomation)
{
    BindingRig rig;
    auto& group = rig.bindings.addGroupHeading (2, 0, "Delay");
    auto& mix = rig.bindings.makeKnob (group, "delay_mix", "Mix", 0, 1, 0.01);
    EXPECT_EQ (mix.scriptName, "master_delay_mix");
    // The host is asked for the bus at each change, so one knob serves them all: bus 2 lands in
    // sends[1] and bus 6 in groups[1].
    rig.bus = 2;
    mix.slider->setValue (0.7, juce::sendNotificationSync);
    rig.bus = 6;
    mix.slider->setValue (0.3, juce::sendNotificationSync);
    EXPECT_NEAR (getEffectParam (rig.engine->sends[1], "delay_mix"), 0.7, 1e-6);
    EXPECT_NEAR (getEffectParam (rig.engine->groups[1], "delay_mix"), 0.3, 1e-6);
    EXPECT_EQ (rig.undoKeys.front(), "delay_mix@master");
    EXPECT_TRUE (rig.recorded.empty());

    int target = 0, controller = 0;
    bool effect = false;
    auto menu = rig.bindings.knobMenu (mix, target, effect, controller);
    // A bus is reported as its complement, here ~6 = -7. That is negative even for bus 0 (-1), so
    // it can't be mistaken for a layer index.
    EXPECT_EQ (target, ~6);
    EXPECT_TRUE (effect);
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);
    EXPECT_FALSE (texts.joinIntoString ("|").contains ("Automate"));

    auto& voice = rig.bindings.addGroupHeading (0, 0, "Filter");
    auto& cutoff = rig.bindings.makeKnob (voice, "cutoff", "Cutoff", 20, 20000, 1);
    rig.song.midiLinks.push_back ({ 74, 0, "cutoff", false });
    // The link must be in the song before the menu is built. The three outputs still hold the bus
    // knob's answers, so this call has to overwrite them, turning effect back to false.
    menu = rig.bindings.knobMenu (cutoff, target, effect, controller);
    EXPECT_EQ (controller, 74);
    EXPECT_FALSE (effect);
    texts.clear();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);
    EXPECT_TRUE (texts.contains ("Unlink it from controller 74"));
    EXPECT_TRUE (texts.contains ("Automate it (a lane under the song)"));

    auto& choice = rig.bindings.addChoiceControl (voice, "source", "Source", { "a" });
    EXPECT_EQ (rig.bindings.knobMenu (choice, target, effect, controller).getNumItems(), 0);
}

// A knob turned with the mouse changes what the engine plays: the volume knob dragged down
// lowers the level of a held note.
TEST (ControlBindings, AKnobTurnedWithTheMouseChangesTheSound)
{
    BindingRig rig;
    // Default effect settings in the sends keep the measured level independent of what the engine
    // set up there.
    for (auto& s : rig.engine->sends)
        copyEffectParams (EffectParams {}, s);
    auto& group = rig.bindings.addGroupHeading (0, 0, "Amp");
    auto& volume = rig.bindings.makeKnob (group, "volume", "Volume", 0, 1, 0.001);
    volume.slider->setBounds (0, 0, 80, 100);
    // Starts the slider from the layer's own volume, so the drag moves down from what is being
    // heard.
    rig.bindings.refreshBoundControls (false);

    OfflineRenderer renderer (*rig.engine, 48000.0, 512);
    Song song;
    song.notes[0] = { makeNote (60, 0.0, 16.0) };
    renderer.play (song);
    const auto before = renderer.render (24000);
    // Of the 24000 samples rendered (half a second) the second half is measured, which leaves out
    // the note's onset. The note lasts 16 beats, so it is still held during the second render.
    const float levelBefore = sound::rms (before.getReadPointer (0) + 12000, 12000);

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    // Builds a left-button event at height y whose press position stays at (40, 40), so the drag
    // to 120 reads as 80 pixels downwards.
    const auto at = [&] (float y) {
        return juce::MouseEvent (mouse, { 40.0f, y }, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 volume.slider.get(), volume.slider.get(), juce::Time::getCurrentTime(), { 40.0f, 40.0f },
                                 juce::Time::getCurrentTime(), 1, false);
    };
    volume.slider->mouseDown (at (40.0f));
    volume.slider->mouseDrag (at (120.0f));   // down: quieter
    volume.slider->mouseUp (at (120.0f));
    ASSERT_LT (volume.slider->getValue(), 0.5);

    const auto after = renderer.render (24000);
    const float levelAfter = sound::rms (after.getReadPointer (0) + 12000, 12000);
    EXPECT_GT (levelBefore, 0.01f);
    EXPECT_LT (levelAfter, levelBefore * 0.6f);
    EXPECT_EQ (rig.undoKeys.size(), 1u);
}

// The Voice page: 35 controls of the edited layer in seven groups over two rows, every key
// one the layer knows, the pitch knobs returning to 0 on a double-click.
TEST (VoicePage, BuildsThirtyFiveLayerControlsInSevenGroups)
{
    BindingRig rig;
    buildVoicePage (rig.bindings);
    EXPECT_EQ (rig.bindings.bindings().size(), 35u);
    EXPECT_EQ (rig.bindings.groups().size(), 7u);
    EXPECT_EQ (rig.bindings.rowsOfPage (0)[0].size(), 3u);
    EXPECT_EQ (rig.bindings.rowsOfPage (0)[1].size(), 4u);
    for (const auto& b : rig.bindings.bindings())
    {
        EXPECT_FALSE (b->busFlag) << b->key;
        // setLayerParam returns false for a key it doesn't know. Writing back the value just read
        // tests the key without changing the layer.
        EXPECT_TRUE (setLayerParam (rig.engine->layer (0), b->key, getLayerParam (rig.engine->layer (0), b->key))) << b->key;
    }
    auto* glide = rig.bindings.find ("glide");
    ASSERT_NE (glide, nullptr);
    EXPECT_TRUE (glide->slider->isDoubleClickReturnEnabled());
    EXPECT_FALSE (rig.bindings.find ("vibrate")->slider->isDoubleClickReturnEnabled());
    EXPECT_NEAR (rig.bindings.find ("cutoff")->slider->proportionOfLengthToValue (0.5), 1000.0, 1.0);
    EXPECT_EQ (rig.bindings.find ("source")->comboBox->getNumItems(), 3);
}

// After every action that replaces or restores the song or the sound (a plain start, an
// opened project, New, sound undo and redo, Reset page, a bus change, a layer change,
// dropped files), what every control, page, panel and list of the window shows is what
// the engine, the song and the tuning hold. One walk over the whole window decides it.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "engine/effects/EffectChain.h"
#include "engine/synth/WaveFrames.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "model/WaveShapes.h"
#include "editors/TimelineView.h"
#include "pages/EffectsPage.h"
#include "tests/support/TestSoundFiles.h"
#include <cmath>
#include <functional>

namespace
{
// The window with its alerts written down instead of shown.
struct Window : MainComponent
{
    // The fixed size puts the drop point 700, 400, used by the rows that drop files, inside the
    // window.
    Window() : MainComponent (false) { setBounds (0, 0, 1400, 900); }
    void showAlert (juce::MessageBoxIconType, const juce::String& title, const juce::String& text) override
    {
        // Alerts only pile up here, so an action that fails with a message does not stop the test.
        // The table test reads the list at the end of a row and fails if it holds anything.
        alerts.add (title + ": " + text);
    }
    juce::StringArray alerts;
};

// The bounds are inclusive. If either number is NaN the comparison is false, so a broken value
// counts as not shown rather than slipping through.
bool near (double shown, double held, double tolerance) { return std::abs (shown - held) <= tolerance; }

// A knob shows a setting when it sits where the knob puts that value: clamped to its range
// and within half a step of it.
bool knobShows (const juce::Slider& knob, double value)
{
    // A held value outside the knob's range is expected at the nearer end: 12 on a knob of 0 to 10
    // must sit at 10. With a step of 0.1 the knob may then be 0.05 off, and with an interval of 0
    // (no steps) only the 1.0e-6 for rounding remains.
    const auto range = knob.getRange();
    const double clamped = juce::jlimit (range.getStart(), range.getEnd(), value);
    return near (knob.getValue(), clamped, knob.getInterval() * 0.5 + 1.0e-6);
}

// Indexed by the effect kind stored in fxOrder, so the place in this table matters: kind 0 is
// switched by eq_on and kind 10 by limit_on. A new kind needs its key here at its own number, and
// the upper limit of the jlimit in the order panel check raised with it.
const char* const effectSwitchKeys[] = { "eq_on",   "wah_on",   "dist_on",  "crush_on",  "amp_on",  "comp_on",
                                         "mod_on",  "delay_on", "spool_on", "reverb_on", "limit_on" };

// Every place where the window shows something other than what the model holds, one line
// each; empty when the window is truthful.
juce::StringArray untruths (MainComponent& main)
{
    juce::StringArray wrong;
    auto say = [&wrong] (const juce::String& what, const juce::String& shown, const juce::String& held)
    {
        wrong.add (what + " shows " + shown + ", holds " + held);
    };
    auto& engine = main.engine;

    // Every bound control of the three knob pages.
    for (const auto& b : main.controls.bindings())
    {
        // The held value is read once through the binding and compared with whichever widgets the
        // binding has; the null checks skip those it lacks.
        const double value = main.controls.getBoundParameter (*b);
        const auto name = "page " + juce::String (b->page) + " " + b->key;
        if (b->slider != nullptr && ! knobShows (*b->slider, value))
            say (name, juce::String (b->slider->getValue()), juce::String (value));
        // Combo box ids start at 1, because JUCE keeps 0 for "nothing selected". A held value of 2
        // must therefore show as id 3; rounding first keeps a stored 1.9999 from being cut to 1.
        if (b->comboBox != nullptr && b->comboBox->getSelectedId() != (int) std::lround (value) + 1)
            say (name, "item " + juce::String (b->comboBox->getSelectedId()), juce::String (value));
        if (b->toggle != nullptr && b->toggle->getToggleState() != (value > 0.5))
            say (name, b->toggle->getToggleState() ? "on" : "off", juce::String (value));
    }

    // The master column, the bus box and the effects pages' header and Spool button.
    if (! near (main.masterSlider.getValue(), engine.masterVolume.load(), 0.0006))
        say ("Master", juce::String (main.masterSlider.getValue()), juce::String (engine.masterVolume.load()));
    for (int bus = 0; bus < SoundEngine::numBuses; ++bus)
    {
        // Bus 0 has a fixed title and the others take theirs from busName, so a group renamed
        // "Drums" must be listed as "Drums effects". A rename that does not refresh the box is
        // caught here even when another bus is selected.
        const auto held = bus == 0 ? juce::String ("Master effects") : main.busName (bus) + " effects";
        if (main.busSelector.getItemText (bus) != held)
            say ("bus box item " + juce::String (bus), main.busSelector.getItemText (bus), held);
    }
    // Items are looked up by index from 0 but selected by id from 1, hence the one added to the
    // bus index.
    if (main.busSelector.getSelectedId() != main.selectedBusIndex + 1)
        say ("bus box", juce::String (main.busSelector.getSelectedId()), juce::String (main.selectedBusIndex + 1));
    // The expected header comes from the shared text function fed with the present state, so this
    // finds a label left stale, not a wrong wording. It is compared only on pages 1 and 2.
    const auto header = effectsHeaderText (engine, main.page, main.selectedBusIndex, engine.layer (main.currentLayer).name);
    if ((main.page == 1 || main.page == 2) && main.effectsHeader.getText() != header)
        say ("effects header", main.effectsHeader.getText(), header);
    // The button depends on two things, the switch in the edited effects and whether the panel is
    // open. Its text must follow both, while its toggle state follows the switch alone.
    const bool spoolOn = getEffectParam (main.editedEffects(), "spool_on") > 0.5;
    const auto spoolText = spoolButtonText (spoolOn, main.spoolPanel.isVisible());
    if (main.spoolButton.getButtonText() != spoolText || main.spoolButton.getToggleState() != spoolOn)
        say ("Spool button", main.spoolButton.getButtonText(), spoolText);

    // The Tuning page.
    auto& tuningPage = main.tuningPageView;
    // The text is compared exactly, and both sides are quoted in the report so that an empty scale
    // or stray spaces can be seen.
    if (tuningPage.scaleBox.getText() != main.tuning.scale)
        say ("scale box", tuningPage.scaleBox.getText().quoted(), main.tuning.scale.quoted());
    if (! knobShows (tuningPage.baseKeyKnob, main.tuning.baseKey))
        say ("Base key", juce::String (tuningPage.baseKeyKnob.getValue()), juce::String (main.tuning.baseKey));
    if (! knobShows (tuningPage.baseHzKnob, main.tuning.baseHz))
        say ("Base Hz", juce::String (tuningPage.baseHzKnob.getValue()), juce::String (main.tuning.baseHz));
    if (! knobShows (tuningPage.transposeKnob, main.tuning.transpose))
        say ("Transpose", juce::String (tuningPage.transposeKnob.getValue()), juce::String (main.tuning.transpose));

    // The layer list in play order, and the edited layer's name over the pages.
    const auto order = engine.layerOrder();
    // The row controls outnumber or match the layers in use, and a row past the end of the order
    // must be hidden. With two layers, rows 0 and 1 are visible with the names in play order and
    // row 2 is not. The name is looked at only when visibility is right, so one row gives at most
    // one line.
    for (size_t r = 0; r < main.layerRowControls.size(); ++r)
    {
        const auto& row = main.layerRowControls[r];
        const bool held = r < order.size();
        if (row.name.isVisible() != held)
            say ("layer row " + juce::String ((int) r), row.name.isVisible() ? "shown" : "hidden", held ? "a layer" : "none");
        else if (held && row.name.getButtonText() != engine.layer (order[r]).name)
            say ("layer row " + juce::String ((int) r), row.name.getButtonText(), engine.layer (order[r]).name);
    }
    if (main.layerNameLabel.getText() != engine.layer (main.currentLayer).name)
        say ("layer name", main.layerNameLabel.getText(), engine.layer (main.currentLayer).name);

    // The wave editor holds the edited layer's frame that it says it shows.
    if (main.waveEditor.getFrame() != copyWaveFrame (engine.layer (main.currentLayer).frames, main.currentFrame))
        say ("wave editor", "another wave", "frame " + juce::String (main.currentFrame + 1));

    // The open side panels.
    auto& effects = main.editedEffects();
    // A panel is compared only while it is visible, so one that is closed may hold old values
    // without being reported. Rows that mean to test a panel have to leave it open.
    if (main.spoolPanel.isVisible())
    {
        for (const auto& knob : main.spoolPanel.knobs)
            if (! knobShows (knob->slider, getEffectParam (effects, knob->key)))
                say ("Spool panel " + knob->key, juce::String (knob->slider.getValue()),
                     juce::String (getEffectParam (effects, knob->key)));
        if (main.spoolPanel.onSwitch.getToggleState() != (getEffectParam (effects, "spool_on") > 0.5))
            say ("Spool panel switch", main.spoolPanel.onSwitch.getToggleState() ? "on" : "off",
                 juce::String (getEffectParam (effects, "spool_on")));
        // The mode is stored as a number and split at 0.5: 0 expects item 1 and 1 expects item 2.
        const int mode = getEffectParam (effects, "spool_mode") < 0.5 ? 1 : 2;
        if (main.spoolPanel.modeBox.getSelectedId() != mode)
            say ("Spool panel mode", juce::String (main.spoolPanel.modeBox.getSelectedId()), juce::String (mode));
    }
    if (main.fxOrderPanel.isVisible())
        for (int p = 0; p < EffectParams::numOrderSlots; ++p)
        {
            // Each slot holds the kind of effect at that place in the chain. If slot 0 holds kind
            // 10 and limit_on is 1, the first row must read "1.  " and effectName (10), without
            // "(off)". The clamp keeps a kind outside 0 to 10 from reading past the key table.
            const int kind = effects.fxOrder[p].load();
            const bool on = getEffectParam (effects, effectSwitchKeys[juce::jlimit (0, 10, kind)]) > 0.5;
            auto held = juce::String (p + 1) + ".  " + effectName (kind);
            if (! on)
                held << "   (off)";
            const auto shown = main.fxOrderPanel.rows[(size_t) p].label.getText();
            if (shown != held)
                say ("order panel row " + juce::String (p + 1), shown.quoted(), held.quoted());
        }
    return wrong;
}

// A project saved by another window, with a master, buses and groups far from new ones.
juce::File writeMixedProject (const juce::File& file)
{
    // This window lives only until the function returns, so the file is the sole way its state can
    // reach the window under test.
    MainComponent other (false);
    auto& engine = other.engine;
    engine.masterVolume = 0.25f;
    auto& master = engine.masterEffects;
    // Only the first pair spells out its type: the element type of the list is deduced from it and
    // the other braces are converted to match. Removing or reordering that first entry without
    // moving the type along stops the loop from compiling.
    for (auto [key, value] : { std::pair<const char*, double> { "eq_on", 1 }, { "eq_low", 6 }, { "crush_on", 1 },
                               { "crush_bits", 2 }, { "comp_on", 1 }, { "comp_threshold", -30 }, { "comp_ratio", 8 },
                               { "limit_on", 1 }, { "limit_ceiling", -3 }, { "reverb_size", 0.6 },
                               { "dist_type", 2 }, { "mod_type", 1 }, { "spool_on", 1 }, { "spool_mode", 1 },
                               { "spool_wear", 0.7 }, { "fx_order0", 10 }, { "fx_order10", 0 } })
        setEffectParam (master, key, value);
    setEffectParam (engine.sends[0], "reverb_size", 0.9);
    setEffectParam (engine.groups[2], "amp_on", 1);
    setEffectParam (engine.groups[2], "amp_gain", 12);
    // Group index 2 is bus 7 in the window, where the table expects to read "Drums effects".
    engine.groupNames[2] = "Drums";
    // The second layer gives the layer list two rows to show and gives the layer change row
    // another layer to go to.
    const int second = engine.addLayer();
    engine.layer (second).name = "Bass";
    setLayerParam (engine.layer (second), "cutoff", 300.0);
    other.tuningPageView.applyScaleText ("! three\n400.0\n800.0\n2/1");
    // EXPECT is used because gtest's ASSERT macros can return only from void functions. If writing
    // fails, the file is still returned and the rows that open it fail as well.
    EXPECT_TRUE (other.writeSongFile (file));
    return file;
}

juce::File writeSawCycle (const juce::File& file)
{
    // The sound is one channel holding exactly one frame of samples, so the whole file is a single
    // cycle. The drop row relies on that to have it stored as a wave frame and not treated as a
    // recording.
    const auto saw = makeSawFrame();
    EXPECT_TRUE (testsound::writeSound (file, { std::vector<float> (saw.begin(), saw.end()) }, 48000.0));
    return file;
}

// Two tracks of notes at 100 beats a minute.
juce::File writeTwoTrackMidi (const juce::File& file)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    // Each track has eight notes, one a beat and half a beat long (480 of 960 ticks). Track 0 uses
    // keys 40 to 47 on channel 1 and track 1 keys 52 to 59 on channel 2. Eight beats are two bars
    // of four, the length the view test expects after an import.
    for (int t = 0; t < 2; ++t)
    {
        juce::MidiMessageSequence sequence;
        if (t == 0)
            sequence.addEvent (juce::MidiMessage::tempoMetaEvent (600000), 0.0);
        for (int n = 0; n < 8; ++n)
        {
            // The cast picks the noteOn overload that takes a velocity of 0 to 127; the other one
            // takes a float from 0 to 1.
            sequence.addEvent (juce::MidiMessage::noteOn (1 + t, 40 + 12 * t + n, (juce::uint8) 100), n * 960.0);
            sequence.addEvent (juce::MidiMessage::noteOff (1 + t, 40 + 12 * t + n), n * 960.0 + 480.0);
        }
        sequence.updateMatchedPairs();
        midi.addTrack (sequence);
    }
    // The stream is closed when the function ends, so the file is complete before a caller opens
    // it.
    juce::FileOutputStream out (file);
    EXPECT_TRUE (midi.writeTo (out, 1));
    return file;
}

// The name must exist and belong to a slider, since neither pointer is checked before it is
// followed.
juce::Slider& knob (MainComponent& main, const char* scriptName) { return *main.controls.find (scriptName)->slider; }
} // namespace

// The whole family in one table: each row brings the window into a state (its own page and
// open panel), does one action, then the walk finds nothing shown that is not held. A row
// may check more of its own.
TEST (WindowShowsState, EveryControlPagePanelAndListShowsTheModelAfterEachAction)
{
    // The folder has to outlive the table: the rows keep paths into it, and the recording lambda
    // holds a reference to it and writes its file only when a row runs.
    testsound::ScratchFolder folder;
    const auto project = writeMixedProject (folder.file ("Mixed.sorvelin"));
    const auto wave = writeSawCycle (folder.file ("Saw cycle.wav"));
    const auto midi = writeTwoTrackMidi (folder.file ("Two tracks.mid"));
    // One second of a 220 Hz tone, in the format the extension asks for. It spans many cycles,
    // unlike the one-cycle wave above.
    const auto recording = [&folder] (const juce::String& extension)
    {
        const auto file = folder.file ("Take." + extension);
        EXPECT_TRUE (testsound::writeSound (file, testsound::sines ({ 220.0 }, 44100.0, 44100), 44100.0, 16));
        return file;
    };

    struct Row
    {
        const char* action;
        // A step left as {} is an empty std::function. Calling one would throw, so the loop tests
        // each before running it.
        std::function<void (Window&)> before, act, check;
    };
    // A failed ASSERT leaves only this lambda, not the test, so the row still goes on to its later
    // steps and the walk.
    const auto openMixed = [project] (Window& w) { ASSERT_TRUE (w.openSongOrMedia (project)); };
    // The Spool panel is toggled, not opened, so this expects it to be closed beforehand. Running
    // it twice on one window would close the panel and leave the walk nothing to compare there.
    const auto masterPageWithSpool = [] (Window& w)
    {
        w.showPage (MainComponent::masterEffectsPage);
        w.toggleSpoolPanel();
    };
    const auto oneFirstLayer = [] (Window& w)
    {
        EXPECT_EQ (w.engine.layerOrder(), std::vector<int> { 0 });
        EXPECT_EQ (w.engine.layer (0).name, "Layer 1");
    };
    const auto undo = [] (Window& w) { w.undoRedoSound (false); };
    const auto undoThenRedo = [] (Window& w)
    {
        w.undoRedoSound (false);
        w.undoRedoSound (true);
    };
    // The bus is selected before the knob is turned, because the same master_ knob edits whichever
    // bus is selected. The synchronous notification makes the change arrive before the next line
    // moves to bus 0. Undo then has to bring back the value and also bus 6, which the row checks.
    const auto turnGroupKnobThenLeaveTheBus = [] (Window& w)
    {
        w.showPage (MainComponent::masterEffectsPage);
        w.selectEffectBus (6);
        knob (w, "master_eq_low").setValue (5.0, juce::sendNotificationSync);
        w.selectEffectBus (0);
        w.toggleSpoolPanel();
    };
    const auto spoolPresetOnTheLayer = [] (Window& w)
    {
        w.showPage (MainComponent::layerEffectsPage);
        w.toggleSpoolPanel();
        w.spoolPanel.presetBox.setSelectedId (3, juce::sendNotificationSync);
    };
    // The order panel stays open after the moves, so the walk compares its rows with the chain
    // once undo or redo has run.
    const auto effectMovedOnTheMaster = [] (Window& w)
    {
        w.showPage (MainComponent::masterEffectsPage);
        w.showFxOrderPanel (true);
        w.fxOrderPanel.moveEffect (0, 1);
        w.fxOrderPanel.moveEffect (3, 1);
    };

    const Row rows[] = {
        { "a plain start", {}, {}, {} },
        { "a plain start, Master effects with the Spool panel", {}, masterPageWithSpool, {} },
        { "opening a project, Master effects with the Spool panel open", masterPageWithSpool, openMixed,
          [] (Window& w)
          {
              // The walk alone would pass a window that ignored the project, since its old
              // controls would still match its old state. These checks prove that the saved values
              // arrived.
              EXPECT_FLOAT_EQ (w.engine.masterVolume.load(), 0.25f);
              EXPECT_EQ (w.busSelector.getItemText (7), "Drums effects");
              EXPECT_TRUE (w.controls.find ("master_crush_on")->toggle->getToggleState());
          } },
        { "opening a project, group 3 shown with the order panel open",
          [] (Window& w)
          {
              w.showPage (MainComponent::masterEffectsPage);
              w.selectEffectBus (7);
              w.showFxOrderPanel (true);
          },
          openMixed, {} },
        { "New after an opened project", openMixed, [] (Window& w) { w.newSong(); }, oneFirstLayer },
        { "New at a plain start", {}, [] (Window& w) { w.newSong(); }, oneFirstLayer },
        { "New twice", [] (Window& w) { w.newSong(); }, [] (Window& w) { w.newSong(); }, oneFirstLayer },
        { "undo of a group's knob", turnGroupKnobThenLeaveTheBus, undo,
          [] (Window& w) { EXPECT_EQ (w.selectedBusIndex, 6); } },
        { "undo and redo of a group's knob", turnGroupKnobThenLeaveTheBus, undoThenRedo, {} },
        { "undo of a Spool preset", spoolPresetOnTheLayer, undo,
          [] (Window& w) { EXPECT_LT (getEffectParam (w.editedEffects(), "spool_on"), 0.5); } },
        { "undo and redo of a Spool preset", spoolPresetOnTheLayer, undoThenRedo,
          [] (Window& w) { EXPECT_GT (getEffectParam (w.editedEffects(), "spool_on"), 0.5); } },
        { "undo of an effect move", effectMovedOnTheMaster, undo, {} },
        { "undo and redo of an effect move", effectMovedOnTheMaster, undoThenRedo, {} },
        { "Reset page on Master effects with the Spool panel open",
          [openMixed, masterPageWithSpool] (Window& w)
          {
              // The project is opened first, so Reset page starts from effects that differ from
              // new ones and has the Spool switch on. Without that, the check for a switched-off
              // Spool would prove nothing.
              openMixed (w);
              masterPageWithSpool (w);
          },
          [] (Window& w) { w.resetPage(); },
          [] (Window& w) { EXPECT_LT (getEffectParam (w.engine.masterEffects, "spool_on"), 0.5); } },
        { "a bus change with the Spool panel open", [openMixed, masterPageWithSpool] (Window& w)
          {
              openMixed (w);
              masterPageWithSpool (w);
          },
          [] (Window& w) { w.selectEffectBus (1); }, {} },
        { "a layer change with the order panel open", [openMixed] (Window& w)
          {
              // The project supplies the second layer. In a new song the last layer in the order
              // would be the one already selected, and nothing would change.
              openMixed (w);
              w.showPage (MainComponent::layerEffectsPage);
              w.showFxOrderPanel (true);
          },
          [] (Window& w) { w.selectLayer (w.engine.layerOrder().back()); }, {} },
        { "undo of a layer's new name",
          [] (Window& w)
          {
              // The name goes in through the label's own editor, so it follows the path of typed
              // text. Passing false to hideEditor keeps the text instead of discarding it, and the
              // ASSERT below makes sure there is a rename to undo.
              w.layerNameLabel.showEditor();
              ASSERT_NE (w.layerNameLabel.getCurrentTextEditor(), nullptr);
              w.layerNameLabel.getCurrentTextEditor()->setText ("Lead", false);
              w.layerNameLabel.hideEditor (false);
              ASSERT_EQ (w.engine.layer (w.currentLayer).name, "Lead");
          },
          undo, [] (Window& w) { EXPECT_EQ (w.engine.layer (w.currentLayer).name, "Layer 1"); } },
        { "a MIDI file dropped on the Voice page", {},
          [midi] (Window& w) { w.filesDropped ({ midi.getFullPathName() }, 700, 400); },
          [] (Window& w)
          {
              EXPECT_EQ (w.page, MainComponent::sequencerPage);
              EXPECT_EQ (w.engine.layerOrder().size(), 2u);
          } },
        { "an Ogg recording dropped on the Voice page", {},
          [recording] (Window& w) { w.filesDropped ({ recording ("ogg").getFullPathName() }, 700, 400); },
          [] (Window& w) { EXPECT_EQ (w.page, MainComponent::capturePage); } },
        { "a FLAC recording dropped on the Layer effects page",
          [] (Window& w) { w.showPage (MainComponent::layerEffectsPage); },
          [recording] (Window& w) { w.filesDropped ({ recording ("flac").getFullPathName() }, 700, 400); },
          [] (Window& w)
          {
              EXPECT_EQ (w.page, MainComponent::capturePage);
              EXPECT_EQ (copyWaveFrame (w.engine.layer (w.currentLayer).frames, 0), makeSineFrame()) << "a recording is not made the wave frame";
          } },
        { "a one-cycle wave dropped on the Voice page while frame 2 shows",
          [] (Window& w)
          {
              // Frames count from 0 here, so index 1 is the second frame. Showing it before the
              // drop tells a store into the shown frame from a store into the first.
              w.addWaveFrame();
              w.showWaveFrame (1);
          },
          [wave] (Window& w) { w.filesDropped ({ wave.getFullPathName() }, 700, 400); },
          [] (Window& w)
          {
              // Stored as the frame shown, and one undo step brings the old one back there.
              EXPECT_EQ (w.currentFrame, 1);
              const auto saw = makeSawFrame();
              const auto& frames = w.engine.layer (w.currentLayer).frames;
              // Every 256th sample is enough to know the shape. The small tolerance allows for the
              // trip through a sound file, while the untouched frame 0 below must match exactly.
              for (size_t i = 0; i < saw.size(); i += 256)
                  EXPECT_NEAR (copyWaveFrame (frames, 1)[i], saw[i], 1.0e-3f) << i;
              EXPECT_EQ (copyWaveFrame (frames, 0), makeSineFrame());
              ASSERT_EQ (w.soundUndo.undoList().size(), 2u);   // the added frame, then the drop
              // The loop's walk has already run by the time this check is called, so the state
              // after this undo needs the second walk at the end.
              w.undoRedoSound (false);
              EXPECT_EQ (copyWaveFrame (frames, 1), makeSineFrame());
              EXPECT_EQ (w.currentFrame, 1);
              EXPECT_EQ (untruths (w).joinIntoString ("\n"), "");
          } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.action);
        // A fresh window for each row keeps panels, undo steps and alerts of one row out of the
        // next.
        Window window;
        if (row.before)
            row.before (window);
        if (row.act)
            row.act (window);
        // Comparing the joined text with an empty string prints each mismatch in the failure,
        // where a bare count would not.
        EXPECT_EQ (untruths (window).joinIntoString ("\n"), "");
        if (row.check)
            row.check (window);
        // Read last, so alerts raised by the row's own check count too.
        EXPECT_EQ (window.alerts.joinIntoString ("\n"), "");
    }
}

// New, an opened project and an imported MIDI file show their song from its start, zoomed
// to its length (a short song fills the view, but is never shown closer than a new view),
// and an import shows its notes in the piano roll.
TEST (WindowShowsState, ViewsShowAReplacedSongFromItsStartZoomedToIt)
{
    testsound::ScratchFolder folder;
    const auto midi = writeTwoTrackMidi (folder.file ("Two tracks.mid"));
    const auto eightBars = folder.file ("Eight bars.sorvelin");
    {
        MainComponent other (false);
        other.song.bars = 8;
        ASSERT_TRUE (other.writeSongFile (eightBars));
    }

    struct Row
    {
        const char* action;
        std::function<void (Window&)> act;
        // The length the song must have after the action, in bars of four beats.
        int bars;
    };
    const Row rows[] = {
        { "New", [] (Window& w) { w.newSong(); }, 4 },
        { "opening an eight-bar song", [eightBars] (Window& w) { ASSERT_TRUE (w.openSongOrMedia (eightBars)); }, 8 },
        { "importing a MIDI file", [midi] (Window& w) { ASSERT_TRUE (w.openSongOrMedia (midi)); }, 2 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.action);
        Window w;
        w.showPage (MainComponent::sequencerPage);
        // A long song, looked at zoomed out from its 36th bar.
        w.song.bars = 200;
        // Each view keeps its own zoom and start, so both are spoiled. Beat 35 x 4 = 140 is where
        // bar 36 begins, far past the end of the songs that replace this one. The casts give the
        // two pointers one common type for the list.
        for (TimelineView* view : { static_cast<TimelineView*> (&w.sequencer.pianoRoll),
                                    static_cast<TimelineView*> (&w.sequencer.arrangeView) })
        {
            view->pixelsPerBeat = TimelineView::minPixelsPerBeat;
            view->viewStart = 35.0 * 4.0;
        }
        w.sequencer.pianoRoll.topPitch = 120;

        row.act (w);
        // The zoom checks below work from row.bars, so a wrong length ends the test here.
        ASSERT_EQ (w.song.bars, row.bars);
        for (TimelineView* view : { static_cast<TimelineView*> (&w.sequencer.pianoRoll),
                                    static_cast<TimelineView*> (&w.sequencer.arrangeView) })
        {
            EXPECT_EQ (view->viewStart, 0.0);
            EXPECT_EQ (view->xAtBeat (0.0), view->contentArea().getX());
            // For example, eight bars are 32 beats and would fill an area of 1280 px at 40 px a
            // beat. If the starting zoom is closer than that, the view must have zoomed out to fit
            // within a pixel; if not, it stays at the starting zoom and the song may leave space
            // on the right.
            const double songWidth = row.bars * 4.0 * view->pixelsPerBeat;
            const double areaWidth = view->contentArea().getWidth();
            EXPECT_LE (view->pixelsPerBeat, TimelineView::startPixelsPerBeat);
            if (view->pixelsPerBeat < TimelineView::startPixelsPerBeat)
                EXPECT_NEAR (songWidth, areaWidth, 1.0);
            else
                EXPECT_LE (songWidth, areaWidth);
        }
    }

    // The import's first track holds keys 40 to 47, which the piano roll now shows.
    Window w;
    w.showPage (MainComponent::sequencerPage);
    // Key 120 at the top puts the imported notes well below the view, so the import itself has to
    // scroll to them.
    w.sequencer.pianoRoll.topPitch = 120;
    ASSERT_TRUE (w.openSongOrMedia (midi));
    auto& roll = w.sequencer.pianoRoll;
    EXPECT_GE (roll.topPitch, 47);
    // The cast drops a row that is only partly visible. With key 60 on top and 20 whole rows, the
    // lowest key shown is 60 - 20 + 1 = 41, which would be one too high for key 40.
    const int shownRows = (int) (roll.contentArea().getHeight() / roll.rowHeight);
    EXPECT_LE (roll.topPitch - shownRows + 1, 40);
}
